/*
 * A small hash table from text keys to untyped value pointers.
 *
 * The table owns copies of its keys; it never owns the values. Keys are
 * compared byte for byte (case matters) and occur at most once. Every bucket
 * always has a first entry, made when the table is created; an empty bucket
 * is a first entry whose key is null.
 *
 * The table grows: when a put makes the keys more than kHashMaxLoad times
 * the buckets, the keys are spread over about four times as many buckets
 * (a prime count), so that chains stay short however many keys come in.
 * A table starts with the bucket count its creator asks for; entries and
 * their key copies stay where they are when it grows (an entry pointer
 * from HashGetEntry stays valid), only the buckets and chains they are in
 * change, and with them the order HashKeys lists them in.
 *
 * Not thread-safe: a table shared between threads needs the caller's lock.
 * Nothing here logs.
 */
#ifndef ORV_UTIL_STRING_HASH_H
#define ORV_UTIL_STRING_HASH_H

#include <cstdint>

namespace orv {

struct StringHashEntry {
    char* key;              /* owned copy, or null in an empty bucket */
    void* value;            /* not owned */
    StringHashEntry* next;  /* next entry of the bucket's chain */
};

/* Keys per bucket above which a put spreads the keys over more buckets. */
constexpr uint32_t kHashMaxLoad = 2;

struct StringHashTable {
    uint32_t bucketCount;      /* as created, larger once grown; 0 before HashInit */
    StringHashEntry** buckets; /* bucketCount first entries */
    uint32_t keyCount;         /* keys held, kept by the table's functions */
};

/* Allocates the buckets and their empty first entries; a bucket count of 0
 * gives 10. Returns false for a null table or when memory runs out (all
 * that was allocated is freed again and the table is left empty).
 * REQUIRES: the table is not initialised, or was HashFree'd. */
bool HashInit(StringHashTable* table, uint32_t bucketCount);

/* The bucket of a key: starting from 0, for each byte (unsigned)
 * index = (index * 26 + byte) mod bucketCount. REQUIRES: bucketCount > 0. */
uint32_t HashBucketIndex(const char* key, uint32_t bucketCount);

/* Sets the value for the key, storing a copy of a new key; the table may
 * grow afterwards (a growth that runs out of memory leaves it as it was).
 * Returns false for a null table or key, an uninitialised table, or when
 * memory runs out for the key. */
bool HashPut(StringHashTable* table, const char* key, void* value);

/* True when the key is present. */
bool HashContains(const StringHashTable* table, const char* key);

/* The key's value, or null when the key is absent. */
void* HashGet(const StringHashTable* table, const char* key);

/* The key's entry (owned by the table), or null when the key is absent. */
StringHashEntry* HashGetEntry(const StringHashTable* table, const char* key);

/* Removes the key and frees its copy. Returns true when the key was present
 * and is now removed. The value is left to its owner. */
bool HashRemove(StringHashTable* table, const char* key);

/* The number of keys. */
uint32_t HashCount(const StringHashTable* table);

/* A new null-terminated array of the table's key pointers (not copies) in
 * bucket order and chain order; the caller frees the array only, with
 * free(). Null for a null table or when memory runs out. */
char** HashKeys(const StringHashTable* table);

/* Frees every entry, key copy and the bucket array, leaving the table with
 * 0 buckets. Values are left to their owners; the table record itself is
 * the caller's. */
void HashFree(StringHashTable* table);

/* Adds to the target every key of the source that the target lacks, with
 * the source's value pointer; keys the target has keep its value. Returns
 * false when either table is null or a put runs out of memory. */
bool HashMerge(const StringHashTable* source, StringHashTable* target);

}  // namespace orv

#endif
