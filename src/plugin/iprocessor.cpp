// Out-of-line members of the interface class, so its virtual table and type information live with
// the processor that implements it.

#include "plugin/iprocessor.h"

IProcessor::~IProcessor() = default;
IProcessor& IProcessor::operator=(const IProcessor&) { return *this; }
