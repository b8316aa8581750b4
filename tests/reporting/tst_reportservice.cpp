// Sending a report: the request on the wire, the service address setting, and
// failures (refused, too large, too slow, unreachable) leaving the dialog open.
#include "data/ProgramIni.h"
#include "reporting/ExceptionDialog.h"
#include "reporting/ProblemReport.h"
#include "reporting/ReportServiceClient.h"
#include "widgets/ErrorHandling.h"
#include "widgets/MessageBoxes.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

// A certificate for 127.0.0.1 and its key, made for these tests only (valid
// from 2000 to 2199). The client trusts it only while a test says so.
const char kTestCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBWzCCAQGgAwIBAgIULmW8HlIfFlvW9BF69ThOnrmRa7kwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTAwMDEwMTAwMDAwMFoYDzIxOTkxMjMx
MDAwMDAwWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATzW/Poc9lS3LCXY0iF4Nj11tcqxvgdwXexN6eSija9h13FaBjF49gT
Qq8awPQtgqNQjDXjIrSdydmPYEUQIf/toy8wLTAaBgNVHREEEzARhwR/AAABggls
b2NhbGhvc3QwDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNIADBFAiEAuXg9
wczaIQj/xUsUXBqG/VrWP4RUs563SO0P7EthQ58CIDsAhj8zRIyIMg6H+D4BrJHo
Tx3tG/dfGjaLzpheIp0z
-----END CERTIFICATE-----)";
const char kTestKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgU3Pww/b2mDBgNqg8
lpBdkDNm8SLASLX8DpXJDN6Mbm6hRANCAATzW/Poc9lS3LCXY0iF4Nj11tcqxvgd
wXexN6eSija9h13FaBjF49gTQq8awPQtgqNQjDXjIrSdydmPYEUQIf/t
-----END PRIVATE KEY-----)";

QSslCertificate testCertificate() {
    return QSslCertificate(QByteArray(kTestCertificate), QSsl::Pem);
}

// Adds the test certificate to the trusted ones for its lifetime.
class TrustTestCertificate {
public:
    TrustTestCertificate()
        : saved_(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration trusting = saved_;
        trusting.addCaCertificate(testCertificate());
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustTestCertificate() { QSslConfiguration::setDefaultConfiguration(saved_); }
    TrustTestCertificate(const TrustTestCertificate&) = delete;
    TrustTestCertificate& operator=(const TrustTestCertificate&) = delete;

private:
    QSslConfiguration saved_;
};

const QByteArray kGoodAnswer = QByteArrayLiteral(
    "<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
    "<NS1:ReportErrorResponse xmlns:NS1=\"urn:uErrorReporterIntf-IErrorReporter\">"
    "<return>17</return></NS1:ReportErrorResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>");

// How the fake service behaves in one test.
struct ServiceSetup {
    int postStatus = 200;
    QByteArray postAnswer = kGoodAnswer;
    QByteArray endpointScheme = "https"; // of the endpoint its description names
    qsizetype wsdlPadding = 0;           // bytes of comment added to the description
    bool contentLength = true;           // whether answers announce their length
    int delayMs = 0;                     // before each answer
    bool reachable = true;
    bool trusted = true;
    QString location = {}; // the configured description address; the service's own when empty
    int timeoutMs = ErrorReporterService::kTimeoutMs;
};

// A small HTTPS server on 127.0.0.1 that serves the service description at
// /wsdl and answers the POST to /soap with a given response.
class FakeReportService : public QObject {
public:
    struct Request {
        QByteArray method, path, body;
        QMap<QByteArray, QByteArray> headers; // names lower-case
    };

    explicit FakeReportService(const ServiceSetup& setup = {})
        : setup_(setup) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(testCertificate());
        tls.setPrivateKey(QSslKey(QByteArray(kTestKey), QSsl::Ec));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        server.setSslConfiguration(tls);
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
                if (s->bytesAvailable() > 0)
                    serve(s);
            }
        });
    }
    QUrl url(const QString& path, const QByteArray& scheme = "https") const {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(QString::fromLatin1(scheme))
                        .arg(server.serverPort())
                        .arg(path));
    }

    QList<Request> requests;

private:
    void serve(QTcpSocket* s) {
        QByteArray& buf = pending[s];
        buf += s->readAll();
        const qsizetype headerEnd = buf.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request r;
        const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                r.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                 lines[i].mid(colon + 1).trimmed());
        }
        const int length = r.headers.value("content-length").toInt();
        if (buf.size() < headerEnd + 4 + length)
            return;
        r.body = buf.mid(headerEnd + 4, length);
        pending.remove(s);
        requests << r;
        int status = 200;
        QByteArray answer;
        if (r.method == "GET" && r.path == "/wsdl") {
            answer =
                "<?xml version=\"1.0\"?><definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
                "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\">"
                "<service name=\"OtherService\"><port name=\"IErrorReporterPort\">"
                "<soap:address location=\"https://127.0.0.1:1/wrong\"/></port></service>"
                "<service name=\"IErrorReporterservice\"><port name=\"IErrorReporterPort\">"
                "<soap:address location=\"" +
                url(QStringLiteral("/soap"), setup_.endpointScheme).toEncoded() +
                "\"/></port></service>" + padding(setup_.wsdlPadding) + "</definitions>";
        } else if (r.method == "POST" && r.path == "/soap") {
            status = setup_.postStatus;
            answer = setup_.postAnswer;
        } else {
            status = 404;
        }
        QByteArray response = "HTTP/1.1 " + QByteArray::number(status) +
                              (status == 200 ? " OK" : " Error") +
                              "\r\nContent-Type: text/xml\r\nConnection: close\r\n";
        if (setup_.contentLength)
            response += "Content-Length: " + QByteArray::number(answer.size()) + "\r\n";
        response += "\r\n" + answer;
        QTimer::singleShot(setup_.delayMs, s, [s, response] {
            s->write(response);
            s->disconnectFromHost();
        });
    }
    static QByteArray padding(qsizetype bytes) {
        return bytes > 0 ? "<!--" + QByteArray(bytes, 'x') + "-->" : QByteArray();
    }

    ServiceSetup setup_;
    QSslServer server;
    QMap<QTcpSocket*, QByteArray> pending;
};

struct Parameter {
    QString name, type, value;
};

// The parameters of ReportError in the body of a request envelope.
QList<Parameter> parametersOf(const QByteArray& envelope, QString* operationNs) {
    QXmlStreamReader xml(envelope);
    QList<Parameter> params;
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (depth == 3 && xml.name() == QLatin1String("ReportError")) {
                *operationNs = xml.namespaceUri().toString();
            } else if (depth == 4) {
                Parameter p;
                p.name = xml.name().toString();
                p.type = xml.attributes()
                             .value(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                                    QStringLiteral("type"))
                             .toString();
                p.value = xml.readElementText();
                --depth;
                params << p;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return xml.hasError() ? QList<Parameter>{} : params;
}

// The description address the dialog will use, as the setting gives it.
void configureService(const QUrl& location) {
    qputenv(ErrorReporterService::kEnvironmentVariable, location.toEncoded());
}

} // namespace

Q_DECLARE_METATYPE(ServiceSetup)

class TestReportService : public QObject {
    Q_OBJECT
private slots:
    void init() { Msg::takeShown(); }
    void cleanup() { qunsetenv(ErrorReporterService::kEnvironmentVariable); }

    void requestOnTheWire_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("sentMessage");
        QTest::newRow("empty") << QString() << QString() << QString();
        QTest::newRow("two lines") << QStringLiteral("Saving a task\nthen it broke <again>")
                                   << QStringLiteral("ann@example.org")
                                   << QStringLiteral("Saving a task\r\nthen it broke <again>");
    }
    void requestOnTheWire() {
        QFETCH(QString, description);
        QFETCH(QString, email);
        QFETCH(QString, sentMessage);
        const TrustTestCertificate trust;
        FakeReportService service;
        configureService(service.url(QStringLiteral("/wsdl")));
        TExceptionDialog dlg;
        dlg.ReportLines = QStringList{"Disk full.", "Exception class: PelloranError", ""};
        dlg.memProblem->setPlainText(description);
        dlg.txtEmail->setText(email);
        dlg.show();
        dlg.btnSendClick();
        QVERIFY(!dlg.isVisible());

        QCOMPARE(service.requests.size(), 2);
        QCOMPARE(service.requests[0].method, QByteArray("GET"));
        QCOMPARE(service.requests[0].path, QByteArray("/wsdl"));
        const auto& post = service.requests[1];
        QCOMPARE(post.method, QByteArray("POST"));
        QCOMPARE(post.path, QByteArray("/soap"));
        QCOMPARE(post.headers.value("soapaction"),
                 QByteArray("\"urn:uErrorReporterIntf-IErrorReporter#ReportError\""));
        QCOMPARE(post.headers.value("content-type"), QByteArray("text/xml"));
        QVERIFY(post.body.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QVERIFY(post.body.contains("encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\""));

        QString ns;
        const QList<Parameter> params = parametersOf(post.body, &ns);
        QCOMPARE(ns, QStringLiteral("urn:uErrorReporterIntf-IErrorReporter"));
        QCOMPARE(params.size(), 6);
        const QStringList names{"ProductID", "Version",     "Company",
                                "Email",     "UserMessage", "Report"};
        const QString report =
            QStringLiteral("Disk full.\r\nException class: PelloranError\r\n\r\n");
        const QStringList values{"1003", "2.0", "", email, sentMessage, report};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(params[i].name, names[i]);
            QCOMPARE(params[i].type,
                     i == 0 ? QStringLiteral("xsd:int") : QStringLiteral("xsd:string"));
            QCOMPARE(params[i].value, values[i]);
        }
    }

    void failuresLeaveTheDialogOpen_data() {
        QTest::addColumn<ServiceSetup>("setup");
        QTest::addColumn<QString>("shown");
        // How many requests reached the service: what was refused was not sent.
        QTest::addColumn<int>("requests");
        const QByteArray fault =
            "<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
            "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
            "<faultstring>Report store is full</faultstring></SOAP-ENV:Fault>"
            "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
        const qsizetype overCap = ErrorReporterService::kMaxAnswerBytes;
        QTest::newRow("SOAP fault") << ServiceSetup{.postStatus = 500, .postAnswer = fault}
                                    << QStringLiteral("Report store is full.") << 2;
        QTest::newRow("HTTP error") << ServiceSetup{.postStatus = 503, .postAnswer = {}}
                                    << QStringLiteral("HTTP error 503") << 2;
        QTest::newRow("unreachable")
            << ServiceSetup{.reachable = false} << QStringLiteral("refused") << 0;
        QTest::newRow("certificate not trusted")
            << ServiceSetup{.trusted = false} << QStringLiteral("SSL handshake failed") << 0;
        QTest::newRow("endpoint is plain http")
            << ServiceSetup{.endpointScheme = "http"}
            << QStringLiteral("names an address that is not an https address") << 1;
        QTest::newRow("endpoint of another scheme")
            << ServiceSetup{.endpointScheme = "ftp"}
            << QStringLiteral("names an address that is not an https address") << 1;
        QTest::newRow("configured address is plain http")
            << ServiceSetup{.location = QStringLiteral("http://127.0.0.1:1/wsdl")}
            << QStringLiteral("address of the problem report service is not an https address") << 0;
        QTest::newRow("description over 1 MiB")
            << ServiceSetup{.wsdlPadding = overCap} << QStringLiteral("more than 1 MiB") << 1;
        QTest::newRow("description over 1 MiB, length not announced")
            << ServiceSetup{.wsdlPadding = overCap, .contentLength = false}
            << QStringLiteral("more than 1 MiB") << 1;
        QTest::newRow("answer over 1 MiB")
            << ServiceSetup{.postAnswer = kGoodAnswer + "<!--" + QByteArray(overCap, 'x') + "-->",
                            .contentLength = false}
            << QStringLiteral("more than 1 MiB") << 2;
        // Each answer alone comes well within the time-out; both together do not.
        QTest::newRow("one time-out for description and call")
            << ServiceSetup{.delayMs = 1200, .timeoutMs = 2000}
            << QStringLiteral("did not answer within 2 seconds") << 2;
    }
    void failuresLeaveTheDialogOpen() {
        QFETCH(ServiceSetup, setup);
        QFETCH(QString, shown);
        QFETCH(int, requests);
        std::optional<TrustTestCertificate> trust;
        if (setup.trusted)
            trust.emplace();
        FakeReportService service(setup);
        QUrl location =
            setup.location.isEmpty() ? service.url(QStringLiteral("/wsdl")) : QUrl(setup.location);
        QTcpServer closed;
        if (!setup.reachable) {
            // A port on 127.0.0.1 that nobody listens on any more.
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            location.setPort(closed.serverPort());
            closed.close();
        }
        configureService(location);
        ErrorHandling::setUnexpectedHandler(&ExceptionHandler);

        bool checked = false;
        QTimer::singleShot(0, this, [&] {
            auto* dlg = qobject_cast<TExceptionDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            QCOMPARE(dlg->rioSendReport->WSDLLocation, location);
            dlg->rioSendReport->TimeoutMs = setup.timeoutMs;
            dlg->memProblem->setPlainText(QStringLiteral("kept"));
            Msg::pushAnswer(Msg::Answer::Ok);
            dlg->btnSend->click();
            const auto boxes = Msg::takeShown();
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes[0].kind, Msg::Kind::PlainError);
            QVERIFY2(boxes[0].text.contains(shown, Qt::CaseInsensitive), qPrintable(boxes[0].text));
            QCOMPARE(service.requests.size(), requests);
            QVERIFY(dlg->isVisible());
            QCOMPARE(dlg->memProblem->toPlainText(), QStringLiteral("kept"));
            QVERIFY(QGuiApplication::overrideCursor() == nullptr ||
                    QGuiApplication::overrideCursor()->shape() != Qt::WaitCursor);
            checked = true;
            dlg->btnDontSend->click();
        });
        // Ends the dialog should a check above fail, so the test cannot hang.
        QTimer::singleShot(60000, this, [] {
            if (auto* dlg = qobject_cast<TExceptionDialog*>(QApplication::activeModalWidget()))
                dlg->btnDontSendClick();
        });
        try {
            throw std::runtime_error("first");
        } catch (...) {
            ErrorHandling::handleUnexpected(std::current_exception());
        }
        ErrorHandling::setUnexpectedHandler({});
        QVERIFY(checked);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void endpointComesFromTheNamedServiceAndPort_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QUrl>("endpoint"); // empty: refused
        const QUrl base(QStringLiteral("https://reports.pelloran.example/soap/here"));
        QTest::newRow("relative") << QStringLiteral("/soap/here") << base;
        QTest::newRow("absolute https") << QStringLiteral("https://other.example:8443/x")
                                        << QUrl(QStringLiteral("https://other.example:8443/x"));
        QTest::newRow("plain http")
            << QStringLiteral("http://reports.pelloran.example/soap/here") << QUrl();
        QTest::newRow("another scheme") << QStringLiteral("file:///etc/passwd") << QUrl();
        QTest::newRow("no host") << QStringLiteral("https:///soap") << QUrl();
    }
    void endpointComesFromTheNamedServiceAndPort() {
        QFETCH(QString, address);
        QFETCH(QUrl, endpoint);
        const QByteArray wsdl = "<definitions><service name=\"IErrorReporterservice\">"
                                "<port name=\"Other\"><address location=\"https://a/x\"/></port>"
                                "<port name=\"IErrorReporterPort\"><address location=\"" +
                                address.toUtf8() + "\"/></port></service></definitions>";
        const QUrl location(QStringLiteral("https://reports.pelloran.example/wsdl"));
        const auto find = [&] {
            return ErrorReporterService::endpointFromWsdl(wsdl, location,
                                                          ErrorReporterService::kServiceName,
                                                          ErrorReporterService::kPortName);
        };
        if (endpoint.isEmpty())
            QVERIFY_THROWS_EXCEPTION(ReportServiceError, find());
        else
            QCOMPARE(find(), endpoint);
        QVERIFY_THROWS_EXCEPTION(ReportServiceError,
                                 ErrorReporterService::endpointFromWsdl(
                                     "<definitions/>", QUrl(), ErrorReporterService::kServiceName,
                                     ErrorReporterService::kPortName));
    }

    void serviceAddressSetting_data() {
        QTest::addColumn<QByteArray>("ini");      // null: no pelloran.ini
        QTest::addColumn<QString>("environment"); // null: not set
        QTest::addColumn<QUrl>("expected");
        const QUrl builtIn = ErrorReporterService::builtInWsdlLocation();
        const QUrl fromIni(QStringLiteral("https://ini.example.org/wsdl/IErrorReporter"));
        const QUrl fromEnv(QStringLiteral("https://env.example.org/wsdl/IErrorReporter"));
        const QByteArray ini = "report-service=" + fromIni.toEncoded() + "\n";
        QTest::newRow("nothing set") << QByteArray() << QString() << builtIn;
        QTest::newRow("pelloran.ini") << ini << QString() << fromIni;
        QTest::newRow("environment") << QByteArray() << fromEnv.toString() << fromEnv;
        QTest::newRow("environment wins") << ini << fromEnv.toString() << fromEnv;
        QTest::newRow("empty environment") << ini << QStringLiteral("") << fromIni;
        QTest::newRow("empty value") << QByteArray("report-service=\n") << QString() << builtIn;
        QTest::newRow("other keys only")
            << QByteArray("server=db.example.org\n") << QString() << builtIn;
        QTest::newRow("written loosely")
            << QByteArray("\xEF\xBB\xBF# where reports go\r\n[Pelloran]\r\n  Report-Service = " +
                          fromIni.toEncoded() + "  \r\nserver=x\r\n")
            << QString() << fromIni;
        QTest::newRow("a later line wins")
            << QByteArray("report-service=https://old.example/wsdl\n" + ini) << QString()
            << fromIni;
        // Kept as written, so that sending refuses it instead of going elsewhere.
        QTest::newRow("not https")
            << QByteArray("report-service=http://plain.example/wsdl\n") << QString()
            << QUrl(QStringLiteral("http://plain.example/wsdl"));
    }
    void serviceAddressSetting() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, environment);
        QFETCH(QUrl, expected);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        if (!ini.isNull()) {
            QFile file(folder.filePath(QStringLiteral("pelloran.ini")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ini);
        }
        if (!environment.isNull())
            qputenv(ErrorReporterService::kEnvironmentVariable, environment.toUtf8());
        QCOMPARE(ErrorReporterService::configuredWsdlLocation(folder.path()), expected);
    }

    void programIniLines() {
        const auto values = ProgramIni::parse("; comment\n"
                                              "# comment=no\n"
                                              "[section]\n"
                                              "no equals sign\n"
                                              "=no key\n"
                                              "Server = db.example.org \r\n"
                                              "formula=a=b\n"
                                              "server=db2.example.org\n");
        QCOMPARE(values.size(), 2);
        QCOMPARE(values.value(QStringLiteral("server")), QStringLiteral("db2.example.org"));
        QCOMPARE(values.value(QStringLiteral("formula")), QStringLiteral("a=b"));

        QTemporaryDir folder;
        QVERIFY(!ProgramIni::inFolder(folder.path()).value(QStringLiteral("server")).has_value());
        QCOMPARE(ProgramIni::inFolder(folder.path()).path(),
                 folder.filePath(QStringLiteral("pelloran.ini")));
    }
};

QTEST_MAIN(TestReportService)
#include "tst_reportservice.moc"
