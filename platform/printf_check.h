/*
 * ORV_PRINTF(fmt, args): the compiler's check of a printf-like function's
 * format (fmt: the format's parameter number, args: the first argument's).
 * On mingw-w64 the C++ runtime selects its ANSI stdio, whose printf
 * family reads the C99 conversions (%zu, %lld), so the check follows that
 * runtime's rules rather than the system C library's.
 */
#ifndef ORV_PLATFORM_PRINTF_CHECK_H
#define ORV_PLATFORM_PRINTF_CHECK_H

#include <cstdio>

#if defined(__MINGW_PRINTF_FORMAT)
#define ORV_PRINTF(fmt, args) __attribute__((format(__MINGW_PRINTF_FORMAT, fmt, args)))
#elif defined(__GNUC__)
#define ORV_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define ORV_PRINTF(fmt, args)
#endif

#endif
