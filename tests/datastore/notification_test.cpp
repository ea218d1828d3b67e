// Change listeners: event types against row states, table lists, names,
// disabling and removal, the copy of the row they are given, and listeners
// that select by criteria while rows are deleted by criteria.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datastore/notification.h"
#include "tests/datastore/relvar_fixture.h"

namespace orv::test {
namespace {

struct Heard {
    std::string listener;
    std::string table;
    uint8_t state;
    std::string name;
};
std::vector<Heard> g_heard;

void Record(IMDSNotification* n, const char* listener) {
    g_heard.push_back({listener, n->tableName, n->row->state,
                       n->row->values[1] ? static_cast<char*>(n->row->values[1]) : "NULL"});
    EXPECT_NE(n->time, nullptr);
    EXPECT_EQ(n->row->next, nullptr);
}

class NotificationTest : public RelvarFixture {
protected:
    void SetUp() override {
        RelvarFixture::SetUp();
        g_heard.clear();
    }
    /* Adds a listener on People with a heap name and a kept table list. */
    void Listen(const char* name, uint8_t eventType, std::vector<const char*> tables = {"People"},
                uint8_t enabled = 1) {
        auto& list = lists_.emplace_back();
        for (const char* t : tables) list.push_back(const_cast<char*>(t));
        list.push_back(nullptr);
        EXPECT_TRUE(AddNotificationListener(strdup(name), eventType, Record, enabled, list.data()));
    }
    std::vector<std::string> Heard(const std::string& listener) {
        std::vector<std::string> out;
        for (const auto& h : g_heard) {
            if (h.listener == listener) out.push_back(h.name + ":" + std::to_string(h.state));
        }
        return out;
    }
    std::vector<std::vector<char*>> lists_;
};

TEST_F(NotificationTest, EventTypesMatchRowStates) {
    Listen("new", kRowNew);
    Listen("stored", kRowStored);
    Listen("all", 0);
    RowObject* fresh = Add({"1", "ann"});
    int32_t age = 5;
    UpdateRowObject("People", fresh, "AGE", &age, 4);  // flags 6
    RowObject* loaded = Add({"2", "bob"});
    loaded->state = kRowStored;
    UpdateRowObject("People", loaded, "AGE", &age, 4);  // flags 5
    EXPECT_EQ(Heard("new"), (std::vector<std::string>{"ann:2", "ann:6", "bob:2"}));
    EXPECT_EQ(Heard("stored"), (std::vector<std::string>{"bob:5"}));
    EXPECT_EQ(Heard("all").size(), 4u);
    EXPECT_TRUE(Logged("[DEBUG] Listener not registered for Eventype 2\n"));
}

TEST_F(NotificationTest, DeletingAStoredRowSendsNothingRemovingANewOneDoes) {
    Listen("all", 0);
    RowObject* loaded = Add({"1", "ann"});
    loaded->state = kRowStored;
    RowObject* fresh = Add({"2", "bob"});
    g_heard.clear();
    EXPECT_TRUE(DeleteRowObject("People", loaded));
    EXPECT_TRUE(g_heard.empty());
    EXPECT_TRUE(DeleteRowObject("People", fresh));
    EXPECT_EQ(Heard("all"), (std::vector<std::string>{"bob:2"}));
}

TEST_F(NotificationTest, NamesTablesAndDisabling) {
    Listen("Watcher", 0, {"B", "a", "People", "D"});
    Listen("WATCHER", 0);  // same name in other case: not added, still true
    EXPECT_TRUE(Logged("[ERROR] Listener with same name exists WATCHER\n"));
    Listen("elsewhere", 0, {"Other"});
    Listen("off", 0, {"People"}, 0);
    Add({"1", "ann"});
    EXPECT_EQ(Heard("Watcher").size(), 1u);
    EXPECT_TRUE(Heard("WATCHER").empty());
    EXPECT_TRUE(Heard("elsewhere").empty());
    EXPECT_TRUE(Heard("off").empty());
    EXPECT_TRUE(Logged("[DEBUG] Listener not registered for People table\n"));
    EXPECT_TRUE(Logged("[DEBUG] Listener off  disabled\n"));
    EXPECT_STREQ(lists_[0][0], "a");  // sorted in place without regard to case
    EXPECT_STREQ(lists_[0][3], "People");

    char* sorted[] = {const_cast<char*>("a"), const_cast<char*>("B"), const_cast<char*>("D"), nullptr};
    EXPECT_TRUE(IsListContains(sorted, "d"));
    EXPECT_FALSE(IsListContains(sorted, "c"));
    EXPECT_TRUE(Logged("[DEBUG] List doesn't contains key \n"));

    EXPECT_TRUE(DisableNotificationListener("watcher"));
    EXPECT_FALSE(DisableNotificationListener("nobody"));
    EXPECT_TRUE(Logged("[ERROR] Listener with name nobody doesn't exists\n"));
    Add({"2", "bob"});
    EXPECT_EQ(Heard("Watcher").size(), 1u);
    EXPECT_TRUE(RemoveNotificationListener("WATCHER"));
    EXPECT_FALSE(RemoveNotificationListener("Watcher"));
}

/* What a listener that selects by criteria saw: the heard row and the
 * names of the People rows older than 20 at that moment. */
std::vector<std::string> g_selected;

void SelectOnHearing(IMDSNotification* n, const char*) {
    ResultData* result = SelectRows("People", "AGE > 20");
    std::string seen = std::string(static_cast<char*>(n->row->values[1])) + ":" + std::to_string(n->row->state) + " sees";
    if (result == nullptr) {
        seen += " nothing";
    } else {
        while (RowObject* row = GotoNextRowObject(result)) seen += std::string(" ") + static_cast<char*>(row->values[1]);
        FreeResultData(result);
    }
    g_selected.push_back(seen);
}

TEST_F(NotificationTest, AListenerOfADeleteByCriteriaMaySelectByCriteria) {
    static char* tables[] = {const_cast<char*>("People"), nullptr};
    ASSERT_TRUE(AddNotificationListener(strdup("selects"), 0, SelectOnHearing, 1, tables));
    Listen("all", 0);
    Add({"1", "ann", "30"});
    Add({"2", "bob", "10"});
    Add({"3", "cid", "40"});
    Add({"4", "dan", "50"})->state = kRowStored;
    g_heard.clear();
    g_selected.clear();
    // The new rows that match go at once, the stored one is only marked;
    // the listeners hear of each removed row, in order, with its content,
    // and see the table as the delete left it.
    ASSERT_TRUE(DeleteRowObjectByCriteria("People", "AGE >= 30"));
    EXPECT_EQ(Heard("all"), (std::vector<std::string>{"ann:2", "cid:2"}));
    EXPECT_EQ(g_selected, (std::vector<std::string>{"ann:2 sees dan", "cid:2 sees dan"}));
    g_selected.clear();
    // Outside a delete by criteria a listener's select still runs.
    Add({"5", "eve", "60"});
    EXPECT_EQ(g_selected, (std::vector<std::string>{"eve:2 sees dan eve"}));
}

TEST_F(NotificationTest, DeferredNotificationsNestAndGoInOrder) {
    Listen("all", 0);
    DeferNotifications();
    Add({"1", "ann"});
    DeferNotifications();
    Add({"2", "bob"});
    SendDeferredNotifications();  // the inner end sends nothing
    EXPECT_TRUE(g_heard.empty());
    SendDeferredNotifications();
    EXPECT_EQ(Heard("all"), (std::vector<std::string>{"ann:2", "bob:2"}));
    SendDeferredNotifications();  // one end too many does nothing
    Add({"3", "cid"});
    EXPECT_EQ(Heard("all").size(), 3u);
}

TEST_F(NotificationTest, TheRowIsACopy) {
    Listen("all", 0);
    RowObject* row = Add({"1", "ann", "", "", "", ""});
    IMDSNotification* n = CreateIMDSNotification(row, "people");
    ASSERT_NE(n, nullptr);
    EXPECT_NE(n->row, row);
    EXPECT_NE(n->row->values[1], row->values[1]);
    EXPECT_STREQ(static_cast<char*>(n->row->values[1]), "ann");
    EXPECT_STREQ(static_cast<char*>(n->row->values[5]), "Oslo");  // the default was filled before
    FreeIMDSNotification(n);
    EXPECT_EQ(CreateIMDSNotification(row, "Nothing"), nullptr);
}

}  // namespace
}  // namespace orv::test
