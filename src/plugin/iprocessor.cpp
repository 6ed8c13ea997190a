#include "plugin/iprocessor.h"

// In the core library rather than beside the exports, so that code linking the core alone can build
// a Processor; the plug-in exports these members all the same.
IProcessor::IProcessor() = default;
IProcessor::IProcessor(const IProcessor&) = default;
IProcessor::~IProcessor() = default;
IProcessor& IProcessor::operator=(const IProcessor&) { return *this; }
