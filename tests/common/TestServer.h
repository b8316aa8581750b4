#pragma once
// The PostgreSQL server of the tests (PELLORAN_TEST_SERVER, a libpq URI or
// key/value string; tests on the server skip without one) and a schema of
// the test's own on it, so tests can run in parallel.
#include "data/Dataset.h"
#include "data/GlobalData.h"

#include <QCoreApplication>
#include <QString>
#include <QtTest>

#include <memory>

namespace TestServer {

inline QString uri() {
    return qEnvironmentVariable("PELLORAN_TEST_SERVER");
}

// The URI with `schema` first on the search path.
inline QString inSchema(const QString& uri, const QString& schema) {
    const QString option = QStringLiteral("options=-csearch_path%3D") + schema;
    if (uri.contains(u"://"))
        return uri + (uri.contains(u'?') ? u'&' : u'?') + option;
    return uri + QStringLiteral(" options='-csearch_path=") + schema + u'\'';
}

// A fresh, empty schema named after the test process and `tag`, dropped
// with everything in it at the end.
class Schema {
public:
    explicit Schema(const QString& tag)
        : name_(QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(tag))
        , admin_(DbConnection::openServer(TestServer::uri())) {
        admin_->execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + name_ +
                        QStringLiteral(" CASCADE"));
        admin_->execute(QStringLiteral("CREATE SCHEMA ") + name_);
    }
    ~Schema() {
        try {
            admin_->execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + name_ +
                            QStringLiteral(" CASCADE"));
        } catch (...) {
        }
    }
    Schema(const Schema&) = delete;
    Schema& operator=(const Schema&) = delete;
    const QString& name() const { return name_; }
    // The URI that works in this schema.
    QString uri() const { return inSchema(TestServer::uri(), name_); }

private:
    QString name_;
    std::unique_ptr<DbConnection> admin_;
};

// Why a server case skipped.
inline constexpr char kNoServer[] =
    "No PostgreSQL server: set PELLORAN_TEST_SERVER to a connection "
    "URI (scripts/test.sh starts a throwaway one)";

// The global data module of a copy of the program: on the program folder's
// data folder, or on the server when `server` names one.
inline std::unique_ptr<TdmGlobals> openGlobals(const QString& programFolder,
                                               const QString& server) {
    if (server.isEmpty())
        return std::make_unique<TdmGlobals>(programFolder);
    return std::make_unique<TdmGlobals>(programFolder, DbConnection::openServer(server));
}

// A test class whose every case runs once on a data folder and once on the
// server: addRows() in initTestCase_data(); in init(), `if (!engine.open())
// QSKIP(TestServer::kNoServer);`; close() in cleanup().
class EngineCases {
public:
    static void addRows() {
        QTest::addColumn<bool>("server");
        QTest::newRow("folder") << false;
        QTest::newRow("server") << true;
    }
    // Starts a case of the current row; false for a server row without a server.
    bool open() {
        QFETCH_GLOBAL(bool, server);
        if (!server)
            return true;
        if (TestServer::uri().isEmpty())
            return false;
        schema_ = std::make_unique<Schema>(QString::number(++cases_));
        server_ = schema_->uri();
        return true;
    }
    void close() {
        server_.clear();
        schema_.reset();
    }
    // The server's URI in the case's own schema; empty on the folder.
    const QString& server() const { return server_; }

private:
    std::unique_ptr<Schema> schema_;
    QString server_;
    int cases_ = 0;
};

} // namespace TestServer
