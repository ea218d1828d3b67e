// The string hash table: bucket index, chains, removal within a chain,
// default bucket count, keys listing, merge, and growth as keys come in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "util/string_hash.h"

namespace orv {
namespace {

class StringHashTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(HashInit(&table_, 7)); }
    void TearDown() override { HashFree(&table_); }
    StringHashTable table_{};
    int one_ = 1, two_ = 2, three_ = 3;
};

TEST(StringHashIndex, FollowsTheBase26Rule) {
    // "ab": ((0*26 + 97) % 7 * 26 + 98) % 7 = (6*26 + 98) % 7 = 254 % 7 = 2
    EXPECT_EQ(HashBucketIndex("ab", 7), 2u);
    EXPECT_EQ(HashBucketIndex("", 7), 0u);
    // Bytes count as unsigned: 0xFF is 255, not -1.
    EXPECT_EQ(HashBucketIndex("\xff", 1000), 255u);
    // A large bucket count must not overflow the running index.
    const uint32_t big = 4294967291u;
    uint64_t expected = 0;
    for (unsigned char c : std::string("zzzzzzzzzzzzzzzz")) {
        expected = (expected * 26 + c) % big;
    }
    EXPECT_EQ(HashBucketIndex("zzzzzzzzzzzzzzzz", big), expected);
    // Long keys of high bytes, at counts small and large: the rule taken
    // byte by byte.
    for (uint32_t count : {1u, 7u, 50u, 65521u, 1000003u, big}) {
        for (const std::string& key : {std::string(200, '\xff'), std::string("AccParent:PID:123456789012345678"),
                                        std::string(64, 'z') + std::string(64, '\x80')}) {
            uint64_t rule = 0;
            for (unsigned char c : key) rule = (rule * 26 + c) % count;
            EXPECT_EQ(HashBucketIndex(key.c_str(), count), rule) << count << " " << key.size();
        }
    }
}

TEST(StringHashInit, ZeroBucketsGivesTen) {
    StringHashTable t{};
    ASSERT_TRUE(HashInit(&t, 0));
    EXPECT_EQ(t.bucketCount, 10u);
    EXPECT_TRUE(HashPut(&t, "k", nullptr));
    EXPECT_TRUE(HashContains(&t, "k"));
    HashFree(&t);
    EXPECT_EQ(t.buckets, nullptr);
    EXPECT_FALSE(HashContains(&t, "k"));  // freed table answers, does not crash
}

TEST_F(StringHashTest, PutTwiceKeepsOneEntryWithSecondValue) {
    EXPECT_TRUE(HashPut(&table_, "key", &one_));
    EXPECT_TRUE(HashPut(&table_, "key", &two_));
    EXPECT_EQ(HashCount(&table_), 1u);
    EXPECT_EQ(HashGet(&table_, "key"), &two_);
    EXPECT_EQ(HashGet(&table_, "KEY"), nullptr);  // case matters
}

TEST_F(StringHashTest, KeyIsCopied) {
    char key[] = "abc";
    HashPut(&table_, key, &one_);
    key[0] = 'x';
    EXPECT_TRUE(HashContains(&table_, "abc"));
    EXPECT_FALSE(HashContains(&table_, "xbc"));
    StringHashEntry* entry = HashGetEntry(&table_, "abc");
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->key, key);
}

TEST_F(StringHashTest, RemovingOnlyKeyEmptiesBucketAndAllowsPutAgain) {
    HashPut(&table_, "solo", &one_);
    EXPECT_TRUE(HashRemove(&table_, "solo"));
    EXPECT_FALSE(HashContains(&table_, "solo"));
    EXPECT_FALSE(HashRemove(&table_, "solo"));
    EXPECT_EQ(HashCount(&table_), 0u);
    EXPECT_TRUE(HashPut(&table_, "solo", &two_));
    EXPECT_EQ(HashGet(&table_, "solo"), &two_);
}

TEST_F(StringHashTest, RemovalWithinAChainKeepsTheOthers) {
    // With one bucket every key shares one chain.
    StringHashTable t{};
    ASSERT_TRUE(HashInit(&t, 1));
    HashPut(&t, "first", &one_);
    HashPut(&t, "second", &two_);
    HashPut(&t, "third", &three_);

    EXPECT_TRUE(HashRemove(&t, "second"));  // middle of the chain
    EXPECT_EQ(HashGet(&t, "first"), &one_);
    EXPECT_EQ(HashGet(&t, "third"), &three_);

    EXPECT_TRUE(HashRemove(&t, "first"));  // head with a successor
    EXPECT_EQ(HashGet(&t, "third"), &three_);
    EXPECT_EQ(HashCount(&t), 1u);

    EXPECT_TRUE(HashPut(&t, "fourth", &one_));
    EXPECT_TRUE(HashRemove(&t, "fourth"));  // tail
    EXPECT_EQ(HashCount(&t), 1u);
    HashFree(&t);
}

TEST_F(StringHashTest, KeysListsEveryKeyAndEndsWithNull) {
    char** none = HashKeys(&table_);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none[0], nullptr);
    std::free(none);

    HashPut(&table_, "a", &one_);
    HashPut(&table_, "b", &two_);
    HashPut(&table_, "h", &three_);  // 'h' % 7 == 'a' % 7: same bucket as "a"
    char** keys = HashKeys(&table_);
    ASSERT_NE(keys, nullptr);
    // Bucket order, then chain order: "b" is in bucket 0, "a" then "h" in 6.
    ASSERT_STREQ(keys[0], "b");
    ASSERT_STREQ(keys[1], "a");
    ASSERT_STREQ(keys[2], "h");
    EXPECT_EQ(keys[3], nullptr);
    EXPECT_EQ(keys[1], HashGetEntry(&table_, "a")->key);  // pointers, not copies
    std::free(keys);
}

TEST_F(StringHashTest, MergeAddsMissingKeysAndKeepsTargetValues) {
    StringHashTable source{};
    ASSERT_TRUE(HashInit(&source, 3));
    HashPut(&source, "shared", &one_);
    HashPut(&source, "new", &two_);
    HashPut(&table_, "shared", &three_);

    EXPECT_TRUE(HashMerge(&source, &table_));
    EXPECT_EQ(HashGet(&table_, "shared"), &three_);
    EXPECT_EQ(HashGet(&table_, "new"), &two_);
    EXPECT_EQ(HashCount(&table_), 2u);
    EXPECT_FALSE(HashMerge(nullptr, &table_));
    EXPECT_FALSE(HashMerge(&source, nullptr));
    HashFree(&source);
}

/* The longest chain of the table, counting keys. */
uint32_t LongestChain(const StringHashTable& t) {
    uint32_t longest = 0;
    for (uint32_t i = 0; i < t.bucketCount; i++) {
        uint32_t n = 0;
        for (const StringHashEntry* e = t.buckets[i]; e != nullptr; e = e->next) n += e->key != nullptr;
        longest = n > longest ? n : longest;
    }
    return longest;
}

TEST(StringHashGrowth, ChainsStayShortAsKeysComeIn) {
    // Keys as a row document's references give them, in a table made
    // with the 50 buckets of the document's ID map.
    constexpr int kKeys = 100000;
    StringHashTable t{};
    ASSERT_TRUE(HashInit(&t, 50));
    EXPECT_EQ(t.bucketCount, 50u);  // a table starts as asked
    std::vector<int> values(kKeys);
    ASSERT_TRUE(HashPut(&t, "AccParent:PID:0", &values[0]));
    StringHashEntry* first = HashGetEntry(&t, "AccParent:PID:0");
    for (int i = 1; i < kKeys; i++) {
        ASSERT_TRUE(HashPut(&t, ("AccParent:PID:" + std::to_string(i)).c_str(), &values[i]));
    }
    EXPECT_GT(t.bucketCount, static_cast<uint32_t>(kKeys / kHashMaxLoad));
    EXPECT_LE(LongestChain(t), 12u);
    EXPECT_EQ(HashCount(&t), static_cast<uint32_t>(kKeys));
    EXPECT_EQ(HashGetEntry(&t, "AccParent:PID:0"), first);  // entries do not move
    for (int i = 0; i < kKeys; i++) {
        ASSERT_EQ(HashGet(&t, ("AccParent:PID:" + std::to_string(i)).c_str()), &values[i]) << i;
    }
    // Every bucket still has its first entry, and the keys are listed once.
    for (uint32_t i = 0; i < t.bucketCount; i++) ASSERT_NE(t.buckets[i], nullptr);
    char** keys = HashKeys(&t);
    ASSERT_NE(keys, nullptr);
    std::set<std::string> listed;
    size_t n = 0;
    for (; keys[n] != nullptr; n++) listed.insert(keys[n]);
    std::free(keys);
    EXPECT_EQ(n, static_cast<size_t>(kKeys));
    EXPECT_EQ(listed.size(), static_cast<size_t>(kKeys));

    for (int i = 0; i < kKeys; i += 2) {
        ASSERT_TRUE(HashRemove(&t, ("AccParent:PID:" + std::to_string(i)).c_str()));
    }
    EXPECT_EQ(HashCount(&t), static_cast<uint32_t>(kKeys / 2));
    for (int i = 0; i < kKeys; i++) {
        const bool present = HashContains(&t, ("AccParent:PID:" + std::to_string(i)).c_str());
        ASSERT_EQ(present, i % 2 == 1) << i;
    }
    HashFree(&t);
    EXPECT_EQ(HashCount(&t), 0u);
}

TEST(StringHashGrowth, RemovedKeysAndEmptyBucketsSurviveGrowth) {
    // A table of one bucket grows on the third key; keys removed before
    // (leaving empty first entries) and put again after are found.
    StringHashTable t{};
    ASSERT_TRUE(HashInit(&t, 1));
    int v[64];
    ASSERT_TRUE(HashPut(&t, "gone", &v[0]));
    ASSERT_TRUE(HashRemove(&t, "gone"));
    for (int i = 0; i < 64; i++) ASSERT_TRUE(HashPut(&t, ("k" + std::to_string(i)).c_str(), &v[i]));
    EXPECT_GT(t.bucketCount, 1u);
    EXPECT_FALSE(HashContains(&t, "gone"));
    ASSERT_TRUE(HashPut(&t, "gone", &v[1]));
    EXPECT_EQ(HashGet(&t, "gone"), &v[1]);
    for (int i = 0; i < 64; i++) EXPECT_EQ(HashGet(&t, ("k" + std::to_string(i)).c_str()), &v[i]);
    EXPECT_EQ(HashCount(&t), 65u);
    HashFree(&t);
}

}  // namespace
}  // namespace orv
