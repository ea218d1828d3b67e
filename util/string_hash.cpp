/*
 * The string hash table's operations, and its growth: a put that leaves
 * more than kHashMaxLoad keys per bucket relinks every entry into a bucket
 * array about four times as large. Not thread-safe.
 */
#include "util/string_hash.h"

#include <cstdlib>
#include <cstring>

namespace orv {

namespace {

constexpr uint32_t kDefaultBucketCount = 10;

char* CopyKey(const char* key) {
    size_t length = std::strlen(key);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr) {
        std::memcpy(copy, key, length + 1);
    }
    return copy;
}

bool IsReady(const StringHashTable* table) {
    return table != nullptr && table->buckets != nullptr && table->bucketCount > 0;
}

/* The largest bucket count a table grows to. */
constexpr uint32_t kMaxGrownBuckets = 1u << 30;

bool IsPrime(uint32_t n) {
    if (n < 2) return false;
    if (n % 2 == 0) return n == 2;
    for (uint32_t d = 3; d <= n / d; d += 2) {
        if (n % d == 0) return false;
    }
    return true;
}

/* The smallest prime at least n (n <= kMaxGrownBuckets). A prime count
 * shares no factor with the index rule's base 26, so every bucket is
 * reached. */
uint32_t PrimeAtLeast(uint32_t n) {
    while (!IsPrime(n)) n++;
    return n;
}

/* Relinks every entry of the table into a new array of count buckets,
 * keeping chain order among the entries that meet again. The entries that
 * hold keys are moved, never copied; the empty first entries of the old
 * array serve as empty first entries of the new one, and more are
 * allocated first. False, with the table unchanged, when memory runs
 * out. */
bool Rehash(StringHashTable* table, uint32_t count) {
    auto** buckets = static_cast<StringHashEntry**>(std::calloc(count, sizeof(StringHashEntry*)));
    auto** tails = static_cast<StringHashEntry**>(std::calloc(count, sizeof(StringHashEntry*)));
    if (buckets == nullptr || tails == nullptr) {
        std::free(buckets);
        std::free(tails);
        return false;
    }
    // First pass: which new buckets stay empty, and how many empty first
    // entries the old array gives back.
    StringHashEntry marker{};
    uint32_t used = 0;
    uint32_t spare = 0;
    for (uint32_t i = 0; i < table->bucketCount; i++) {
        for (StringHashEntry* e = table->buckets[i]; e != nullptr; e = e->next) {
            if (e->key == nullptr) {
                spare++;
                continue;
            }
            uint32_t index = HashBucketIndex(e->key, count);
            if (buckets[index] == nullptr) {
                buckets[index] = &marker;
                used++;
            }
        }
    }
    // The empty first entries the new array needs beyond the old ones.
    StringHashEntry* empties = nullptr;
    for (uint32_t needed = count - used; spare < needed; spare++) {
        auto* entry = static_cast<StringHashEntry*>(std::calloc(1, sizeof(StringHashEntry)));
        if (entry == nullptr) {
            while (empties != nullptr) {
                StringHashEntry* next = empties->next;
                std::free(empties);
                empties = next;
            }
            std::free(buckets);
            std::free(tails);
            return false;
        }
        entry->next = empties;
        empties = entry;
    }
    // Second pass: nothing fails from here on.
    std::memset(buckets, 0, sizeof(StringHashEntry*) * count);
    for (uint32_t i = 0; i < table->bucketCount; i++) {
        for (StringHashEntry* e = table->buckets[i]; e != nullptr;) {
            StringHashEntry* next = e->next;
            e->next = nullptr;
            if (e->key == nullptr) {
                e->value = nullptr;
                e->next = empties;
                empties = e;
            } else {
                uint32_t index = HashBucketIndex(e->key, count);
                if (tails[index] == nullptr) {
                    buckets[index] = e;
                } else {
                    tails[index]->next = e;
                }
                tails[index] = e;
            }
            e = next;
        }
    }
    for (uint32_t i = 0; i < count; i++) {
        if (buckets[i] == nullptr) {
            buckets[i] = empties;
            empties = empties->next;
            buckets[i]->next = nullptr;
        }
    }
    // Old empty first entries beyond what the new array took.
    while (empties != nullptr) {
        StringHashEntry* next = empties->next;
        std::free(empties);
        empties = next;
    }
    std::free(tails);
    std::free(table->buckets);
    table->buckets = buckets;
    table->bucketCount = count;
    return true;
}

/* Grows the table when it holds more than kHashMaxLoad keys per bucket;
 * a table that cannot grow (memory, or the largest count reached) keeps
 * its buckets. */
void GrowIfLoaded(StringHashTable* table) {
    if (static_cast<uint64_t>(table->keyCount) <= static_cast<uint64_t>(kHashMaxLoad) * table->bucketCount ||
        table->bucketCount >= kMaxGrownBuckets / 4) {
        return;
    }
    Rehash(table, PrimeAtLeast(table->bucketCount * 4));
}

}  // namespace

uint32_t HashBucketIndex(const char* key, uint32_t bucketCount) {
    // The rule's running index, reduced only when the next step could
    // leave 64 bits: taking the remainder at every byte or only now and
    // then gives the same index, as (a * 26 + b) mod n depends only on
    // a mod n. Below 2^58, index * 26 + 255 fits in 64 bits.
    constexpr uint64_t kReduceAt = uint64_t{1} << 58;
    uint64_t index = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p != 0; p++) {
        if (index >= kReduceAt) index %= bucketCount;
        index = index * 26u + *p;
    }
    return static_cast<uint32_t>(index % bucketCount);
}

bool HashInit(StringHashTable* table, uint32_t bucketCount) {
    if (table == nullptr) {
        return false;
    }
    if (bucketCount == 0) {
        bucketCount = kDefaultBucketCount;
    }
    table->bucketCount = 0;
    table->keyCount = 0;
    table->buckets =
        static_cast<StringHashEntry**>(std::calloc(bucketCount, sizeof(StringHashEntry*)));
    if (table->buckets == nullptr) {
        return false;
    }
    table->bucketCount = bucketCount;
    for (uint32_t i = 0; i < bucketCount; i++) {
        table->buckets[i] = static_cast<StringHashEntry*>(std::calloc(1, sizeof(StringHashEntry)));
        if (table->buckets[i] == nullptr) {
            HashFree(table);
            return false;
        }
    }
    return true;
}

bool HashPut(StringHashTable* table, const char* key, void* value) {
    if (!IsReady(table) || key == nullptr) {
        return false;
    }
    StringHashEntry* first = table->buckets[HashBucketIndex(key, table->bucketCount)];
    if (first->key == nullptr) {
        first->key = CopyKey(key);
        if (first->key == nullptr) {
            return false;
        }
        first->value = value;
        table->keyCount++;
        GrowIfLoaded(table);
        return true;
    }
    StringHashEntry* last = first;
    for (StringHashEntry* e = first; e != nullptr; e = e->next) {
        if (std::strcmp(e->key, key) == 0) {
            e->value = value;
            return true;
        }
        last = e;
    }
    auto* entry = static_cast<StringHashEntry*>(std::calloc(1, sizeof(StringHashEntry)));
    if (entry == nullptr) {
        return false;
    }
    entry->key = CopyKey(key);
    if (entry->key == nullptr) {
        std::free(entry);
        return false;
    }
    entry->value = value;
    last->next = entry;
    table->keyCount++;
    GrowIfLoaded(table);
    return true;
}

StringHashEntry* HashGetEntry(const StringHashTable* table, const char* key) {
    if (!IsReady(table) || key == nullptr) {
        return nullptr;
    }
    for (StringHashEntry* e = table->buckets[HashBucketIndex(key, table->bucketCount)];
         e != nullptr; e = e->next) {
        if (e->key != nullptr && std::strcmp(e->key, key) == 0) {
            return e;
        }
    }
    return nullptr;
}

bool HashContains(const StringHashTable* table, const char* key) {
    return HashGetEntry(table, key) != nullptr;
}

void* HashGet(const StringHashTable* table, const char* key) {
    StringHashEntry* entry = HashGetEntry(table, key);
    return entry != nullptr ? entry->value : nullptr;
}

bool HashRemove(StringHashTable* table, const char* key) {
    if (!IsReady(table) || key == nullptr) {
        return false;
    }
    StringHashEntry** slot = &table->buckets[HashBucketIndex(key, table->bucketCount)];
    StringHashEntry* first = *slot;
    if (first->key != nullptr && std::strcmp(first->key, key) == 0) {
        std::free(first->key);
        if (first->next != nullptr) {
            *slot = first->next;
            std::free(first);
        } else {
            first->key = nullptr;
            first->value = nullptr;
        }
        table->keyCount--;
        return true;
    }
    for (StringHashEntry* prev = first; prev->next != nullptr; prev = prev->next) {
        StringHashEntry* e = prev->next;
        if (std::strcmp(e->key, key) == 0) {
            prev->next = e->next;
            std::free(e->key);
            std::free(e);
            table->keyCount--;
            return true;
        }
    }
    return false;
}

uint32_t HashCount(const StringHashTable* table) {
    return IsReady(table) ? table->keyCount : 0;
}

char** HashKeys(const StringHashTable* table) {
    if (table == nullptr) {
        return nullptr;
    }
    uint32_t count = HashCount(table);
    auto* keys = static_cast<char**>(std::calloc(static_cast<size_t>(count) + 1, sizeof(char*)));
    if (keys == nullptr) {
        return nullptr;
    }
    size_t n = 0;
    for (uint32_t i = 0; IsReady(table) && i < table->bucketCount; i++) {
        for (StringHashEntry* e = table->buckets[i]; e != nullptr; e = e->next) {
            if (e->key != nullptr) {
                keys[n++] = e->key;
            }
        }
    }
    keys[n] = nullptr;
    return keys;
}

void HashFree(StringHashTable* table) {
    if (table == nullptr || table->buckets == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < table->bucketCount; i++) {
        for (StringHashEntry* e = table->buckets[i]; e != nullptr;) {
            StringHashEntry* next = e->next;
            std::free(e->key);
            std::free(e);
            e = next;
        }
    }
    std::free(table->buckets);
    table->buckets = nullptr;
    table->bucketCount = 0;
    table->keyCount = 0;
}

bool HashMerge(const StringHashTable* source, StringHashTable* target) {
    if (source == nullptr || target == nullptr) {
        return false;
    }
    if (!IsReady(source)) {
        return true;
    }
    for (uint32_t i = 0; i < source->bucketCount; i++) {
        for (StringHashEntry* e = source->buckets[i]; e != nullptr; e = e->next) {
            if (e->key != nullptr && !HashContains(target, e->key) &&
                !HashPut(target, e->key, e->value)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace orv
