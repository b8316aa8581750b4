/*
 * Provides checks that guard edits of users and features. Each refuse function returns a
 * translated reason the change may not go ahead, or an empty string when it may. The counting
 * checks go through countOf, which binds named parameters and reads the first column of the first
 * row. Login names are compared through loginKey, which shapes a name the way the LoginName field
 * stores it, so the comparison in code matches the comparison in SQL. changeOwnPassword checks the
 * old password before it stores a hash of the new one.
 */
#include "data/EditRules.h"

#include "data/Dataset.h"
#include "data/Passwords.h"

#include <QCoreApplication>

namespace {

// Takes the LoginName width from the Developers table definition and falls back to 20 when either
// the table or the field is not defined.
int loginWidth() {
    const TableDef* users = findTableDef(QStringLiteral("Developers"));
    const FieldDef* login = users ? users->field(QStringLiteral("LoginName")) : nullptr;
    return login ? login->width : 20;
}

// One number out of a query.
int countOf(DbConnection& conn, const QString& sql, const QVariantMap& params) {
    // Every key in `params` must name a parameter of `sql`.
    DbQuery q(conn, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.paramByName(it.key()).setValue(it.value());
    q.open();
    // An empty result counts as 0.
    const int n = q.hasCurrent() ? q.field(0).asInteger() : 0;
    q.close();
    return n;
}

// Any nonzero IsAdmin counts as administrator.
bool isAdministrator(DbConnection& conn, int developerID) {
    return countOf(conn, QStringLiteral(R"(select count(*) from developers
where "Developer ID" = :DeveloperID and "IsAdmin" <> 0)"),
                   {{QStringLiteral("DeveloperID"), developerID}}) > 0;
}

} // namespace

// Example: "ann  " becomes "ann", then "ANN". A 25-character name is first cut to the field width,
// and only then are trailing blanks removed; leading blanks stay.
QString loginKey(const QString& loginName) {
    // As the field stores it: the first 20 characters, without trailing blanks.
    QString s = loginName.left(loginWidth());
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == u' ')
        --end;
    s.truncate(end);
    return upperAsciiLetters(s);
}

// Returns the smallest Developer ID, other than exceptDeveloperID, whose key matches, or 0 when
// there is none.
int userWithLoginName(DbConnection& conn, const QString& loginName, int exceptDeveloperID) {
    // The engine's upper() changes a to z only, as upperAsciiLetters does.
    return countOf(conn, QStringLiteral(R"(select coalesce(min("Developer ID"), 0) from developers
where upper("LoginName") = :LoginKey and "Developer ID" <> :ExceptID)"),
                   {{QStringLiteral("LoginKey"), loginKey(loginName)},
                    {QStringLiteral("ExceptID"), exceptDeveloperID}});
}

// Administrators other than exceptDeveloperID.
int administratorCount(DbConnection& conn, int exceptDeveloperID) {
    return countOf(conn, QStringLiteral(R"(select count(*) from developers
where "IsAdmin" <> 0 and "Developer ID" <> :ExceptID)"),
                   {{QStringLiteral("ExceptID"), exceptDeveloperID}});
}

int featureTaskCount(DbConnection& conn, int featureID) {
    return countOf(conn, QStringLiteral(R"(select count(*) from tasks where "Feature ID" = :ID)"),
                   {{QStringLiteral("ID"), featureID}});
}

QString refuseLoginName(DbConnection& conn, int developerID, const QString& loginName) {
    // A login name the user keeps is not held against them, even where older
    // data already has it twice: only a new or changed name must be free.
    if (developerID != 0) {
        // Looks up the user's current row; when its stored login name gives the same key as the
        // new one, the name is kept and accepted.
        DbTable users(conn, QStringLiteral("Developers"));
        users.open();
        if (users.locate(QStringLiteral("Developer ID"), developerID) &&
            loginKey(users.fieldByName(QStringLiteral("LoginName")).asString()) ==
                loginKey(loginName))
            return {};
    }
    // Only the message shows the name trimmed; the comparison itself goes through loginKey.
    if (userWithLoginName(conn, loginName, developerID) != 0)
        return QCoreApplication::translate(
                   "EditRules",
                   "Another user already has the login name \"%1\". Please choose another login "
                   "name.")
            .arg(loginName.trimmed());
    return {};
}

// Refuses only when an existing user who is an administrator now is losing the rights and no other
// administrator remains. A new user (id 0), or one keeping or gaining the rights, passes.
QString refuseAdministratorChange(DbConnection& conn, int developerID, bool isAdmin) {
    if (developerID != 0 && !isAdmin && isAdministrator(conn, developerID) &&
        administratorCount(conn, developerID) == 0)
        return QCoreApplication::translate(
            "EditRules", "This user is the last administrator. Make another user an administrator "
                         "before removing this one's administrator rights.");
    return {};
}

// Deleting a user who is not an administrator, or while another administrator exists, is allowed.
QString refuseUserDelete(DbConnection& conn, int developerID) {
    if (isAdministrator(conn, developerID) && administratorCount(conn, developerID) == 0)
        return QCoreApplication::translate(
            "EditRules",
            "You cannot delete the last administrator. Make another user an administrator "
            "first.");
    return {};
}

// One task and several tasks get separate messages; zero tasks gives an empty string and allows
// the delete.
QString refuseFeatureDelete(DbConnection& conn, int featureID, const QString& featureName) {
    const int tasks = featureTaskCount(conn, featureID);
    if (tasks == 1)
        return QCoreApplication::translate("EditRules",
                                           "Feature %1 still has 1 task. Move or delete it first.")
            .arg(featureName);
    if (tasks > 1)
        return QCoreApplication::translate(
                   "EditRules", "Feature %1 still has %2 tasks. Move or delete them first.")
            .arg(featureName, QString::number(tasks));
    return {};
}

// Returns false, without editing anything, for id 0, an unknown user or a wrong old password.
bool changeOwnPassword(DbConnection& conn, int developerID, const QString& oldPassword,
                       const QString& newPassword) {
    DbTable users(conn, QStringLiteral("Developers"));
    users.open();
    if (developerID == 0 || !users.locate(QStringLiteral("Developer ID"), developerID))
        return false;
    DbField& stored = users.fieldByName(QStringLiteral("Password"));
    if (!passwordMatches(stored.asString(), oldPassword))
        return false;
    // If setting or posting throws, cancel takes the dataset out of edit state before the error is
    // rethrown to the caller.
    users.edit();
    try {
        stored.setAsString(hashPassword(newPassword));
        users.post();
    } catch (...) {
        users.cancel();
        throw;
    }
    return true;
}
