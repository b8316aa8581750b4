#pragma once
// The PostgreSQL server of the tests (PELLORAN_TEST_SERVER, a libpq URI or
// key/value string; tests on the server skip without one) and a schema of
// the test's own on it, so tests can run in parallel.
#include "data/Dataset.h"

#include <QCoreApplication>
#include <QString>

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

} // namespace TestServer
