#pragma once
// Marks what the library exports to hosts.

#if defined(_WIN32)
#if defined(QUORVANE_BUILDING_LIBRARY)
#define QUORVANE_API __declspec(dllexport)
#else
#define QUORVANE_API __declspec(dllimport)
#endif
#else
#define QUORVANE_API __attribute__((visibility("default")))
#endif
