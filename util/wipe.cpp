/*
 * Wiping secrets from memory: every byte written through a volatile
 * pointer, so the stores stay even right before a free().
 */
#include "util/wipe.h"

#include <cstdlib>
#include <cstring>

namespace orv {

void WipeBytes(void* data, size_t size) {
    if (data == nullptr) return;
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) p[i] = 0;
}

void WipeAndFree(char* text) {
    if (text == nullptr) return;
    WipeBytes(text, strlen(text));
    free(text);
}

void WipeString(std::string* text) {
    if (text == nullptr) return;
    text->resize(text->capacity());
    WipeBytes(text->data(), text->size());
    text->clear();
}

}  // namespace orv
