#pragma once

// What the application library "main" offers the executable. Windows exports nothing
// from a DLL unless asked; elsewhere the symbols are visible already, and this keeps
// them so.
#if defined(_WIN32)
#ifdef main_EXPORTS
#define MAIN_API __declspec(dllexport)
#else
#define MAIN_API __declspec(dllimport)
#endif
#else
#define MAIN_API __attribute__((visibility("default")))
#endif
