#pragma once

// What the Tamsel library offers other modules. Windows exports nothing from a DLL
// unless asked; elsewhere the symbols are visible already, and this keeps them so.
#if defined(_WIN32)
#ifdef Tamsel_EXPORTS
#define TAMSEL_API __declspec(dllexport)
#else
#define TAMSEL_API __declspec(dllimport)
#endif
#else
#define TAMSEL_API __attribute__((visibility("default")))
#endif
