/*
 * Wiping secrets (passwords, connection strings that hold one) from memory
 * before it is freed or goes out of use, in a way the compiler keeps: a
 * plain memset before free() is a dead store that an optimiser may drop.
 *
 * Thread-safety: each call touches only the memory it is given.
 */
#ifndef ORV_UTIL_WIPE_H
#define ORV_UTIL_WIPE_H

#include <cstddef>
#include <string>

namespace orv {

/* Sets size bytes at data to 0 (nothing for null or 0). */
void WipeBytes(void* data, size_t size);

/* Wipes a heap text up to its terminating zero and frees it; null does
 * nothing. */
void WipeAndFree(char* text);

/* Wipes the whole capacity of a string's buffer and empties it. */
void WipeString(std::string* text);

}  // namespace orv

#endif
