#pragma once
// The prepared statements an engine keeps for reuse, by their text. Each is
// lent to one lease at a time; one prepared while the cache is full belongs
// to its lease and is deleted when given back. For the engines in this
// folder only.
#include "data/DbEngine.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <vector>

template <class Cursor> class CursorCache {
public:
    static constexpr int kMaxCachedStatements = 96;

    // A free statement of that text, lent out; null when there is none.
    Cursor* lend(const QString& sql) {
        for (auto& e : entries_) {
            if (!e.inUse && !e.stale && e.sql == sql) {
                e.inUse = true;
                return e.cursor.get();
            }
        }
        return nullptr;
    }

    // A statement just prepared for `sql`, lent out: kept for reuse while
    // there is room (`cached`), otherwise owned by the lease.
    Cursor* keep(const QString& sql, std::unique_ptr<Cursor> cursor, bool& cached) {
        cached = int(entries_.size()) < kMaxCachedStatements;
        if (!cached)
            return cursor.release();
        entries_.push_back({sql, std::move(cursor), true, false});
        return entries_.back().cursor.get();
    }

    void giveBack(const QString& sql, IDbCursor* cursor, bool cached) {
        if (!cursor)
            return;
        if (!cached) {
            delete cursor; // the lease owned it
            return;
        }
        cursor->reset();
        for (auto& e : entries_)
            if (e.cursor.get() == cursor && e.sql == sql)
                e.inUse = false;
        std::erase_if(entries_, [](const Entry& e) { return e.stale && !e.inUse; });
    }

    // Every statement is gone with its session: `forget` is told of each,
    // free ones are dropped now and lent ones when given back.
    template <class Forget> void dropAll(Forget forget) {
        for (auto& e : entries_) {
            forget(*e.cursor);
            e.stale = true;
        }
        std::erase_if(entries_, [](const Entry& e) { return !e.inUse; });
    }

    void clear() { entries_.clear(); }

private:
    struct Entry {
        QString sql;
        std::unique_ptr<Cursor> cursor;
        bool inUse = false;
        bool stale = false; // prepared on a session since lost
    };
    std::vector<Entry> entries_;
};
