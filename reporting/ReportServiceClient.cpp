/*
 * Sends a problem report to a SOAP service. It fetches the service description from the configured
 * location, finds the https endpoint of the named service and port, posts an RPC-style ReportError
 * envelope there and reads the integer result or the fault message. Both requests share one
 * deadline of TimeoutMs, and every failure, including timeouts, oversized answers, HTTP errors and
 * SOAP faults, is thrown as ReportServiceError. The https check is applied both to the
 * description's location and to the endpoint it names, before anything is sent.
 */
#include "reporting/ReportServiceClient.h"

#include "data/ProgramIni.h"
#include "widgets/WaitCursor.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace ErrorReporterService {
namespace {

const QString kEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kEncodingNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
const QString kXsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

bool isHttps(const QUrl& url) {
    // A URL with an https scheme but an empty host is also rejected.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

QString secondsText(int ms) {
    // Rounds milliseconds up to whole seconds: 1500 gives "2" and 30000 gives "30".
    return QString::number((ms + 999) / 1000);
}

// Writes text so that every character, CR included, reaches the reader as is:
// a reader turns a literal CR into LF, a character reference it keeps.
void writeExactText(QXmlStreamWriter& xml, const QString& text) {
    // Runs of text between CRs go out as ordinary characters, and each CR as &#13;. For example,
    // "a\r\nb" is written as "a", &#13;, then "\nb".
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\r')
            continue;
        if (i > from)
            xml.writeCharacters(text.mid(from, i - from));
        xml.writeEntityReference(QStringLiteral("#13"));
        from = i + 1;
    }
    if (from < text.size())
        xml.writeCharacters(text.mid(from));
}

void writeParameter(QXmlStreamWriter& xml, const QString& name, const QString& type,
                    const QString& value) {
    xml.writeStartElement(name);
    // Each parameter carries an xsi:type attribute, as SOAP section 5 encoding expects.
    xml.writeAttribute(kXsiNs, QStringLiteral("type"), type);
    writeExactText(xml, value);
    xml.writeEndElement();
}

} // namespace

QUrl builtInWsdlLocation() {
    // Our maker's report host; the path is the one the service publishes.
    return QUrl(
        QStringLiteral("https://reports.pelloran.example/Scripts/uSOAP.dll/wsdl/IErrorReporter"));
}

QUrl configuredWsdlLocation(const QString& programFolder) {
    // The environment variable takes precedence over the INI key. Only when both are empty is the
    // built-in location used.
    QString text = qEnvironmentVariable(kEnvironmentVariable).trimmed();
    if (text.isEmpty())
        text = ProgramIni::inFolder(programFolder)
                   .value(QString::fromLatin1(kIniKey))
                   .value_or(QString());
    // A value that is no https address is kept: sending then says so.
    return text.isEmpty() ? builtInWsdlLocation() : QUrl(text, QUrl::StrictMode);
}

QByteArray buildReportErrorEnvelope(int productID, const QString& version, const QString& company,
                                    const QString& email, const QString& userMessage,
                                    const QString& report) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    // Namespaces declared before writeStartElement are placed on the element that follows, so
    // these four land on Envelope.
    xml.writeNamespace(kEnvelopeNs, QStringLiteral("SOAP-ENV"));
    xml.writeNamespace(kXsdNs, QStringLiteral("xsd"));
    xml.writeNamespace(kXsiNs, QStringLiteral("xsi"));
    xml.writeNamespace(kEncodingNs, QStringLiteral("SOAP-ENC"));
    xml.writeStartElement(kEnvelopeNs, QStringLiteral("Envelope"));
    xml.writeStartElement(kEnvelopeNs, QStringLiteral("Body"));
    xml.writeAttribute(kEnvelopeNs, QStringLiteral("encodingStyle"), kEncodingNs);
    // NS1 is declared on the operation element itself, and the parameters below stay outside it.
    xml.writeNamespace(kNamespace, QStringLiteral("NS1"));
    xml.writeStartElement(kNamespace, QStringLiteral("ReportError"));
    // RPC style: the parameters are unqualified, in the operation's order.
    writeParameter(xml, QStringLiteral("ProductID"), QStringLiteral("xsd:int"),
                   QString::number(productID));
    writeParameter(xml, QStringLiteral("Version"), QStringLiteral("xsd:string"), version);
    writeParameter(xml, QStringLiteral("Company"), QStringLiteral("xsd:string"), company);
    writeParameter(xml, QStringLiteral("Email"), QStringLiteral("xsd:string"), email);
    writeParameter(xml, QStringLiteral("UserMessage"), QStringLiteral("xsd:string"), userMessage);
    writeParameter(xml, QStringLiteral("Report"), QStringLiteral("xsd:string"), report);
    // These three calls close ReportError, Body and Envelope, in that order.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QUrl endpointFromWsdl(const QByteArray& wsdl, const QUrl& location, const QString& service,
                      const QString& port) {
    QXmlStreamReader xml(wsdl);
    bool inService = false;
    bool inPort = false;
    // Elements are matched by local name only, with namespaces ignored. The port flag counts only
    // inside the named service, and an end tag clears its flag.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto name = xml.name();
            const auto attrs = xml.attributes();
            if (name == QLatin1String("service"))
                inService = attrs.value(QLatin1String("name")) == service;
            else if (inService && name == QLatin1String("port"))
                inPort = attrs.value(QLatin1String("name")) == port;
            else if (inService && inPort && name == QLatin1String("address")) {
                const QUrl endpoint =
                    location.resolved(QUrl(attrs.value(QLatin1String("location")).toString()));
                if (!isHttps(endpoint))
                    throw ReportServiceError(
                        ReportServiceClient::tr(
                            "The problem report service names an address that is not "
                            "an https address (%1); nothing was sent")
                            .arg(endpoint.toDisplayString()));
                return endpoint;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("service"))
                inService = false;
            else if (xml.name() == QLatin1String("port"))
                inPort = false;
        }
    }
    // Reaching the end means either a parse error or no matching address element; each gets its
    // own message.
    if (xml.hasError())
        throw ReportServiceError(
            ReportServiceClient::tr("The service description could not be read: %1")
                .arg(xml.errorString()));
    throw ReportServiceError(
        ReportServiceClient::tr("The service description has no port %1 of service %2")
            .arg(port, service));
}

int parseReportErrorResponse(const QByteArray& response) {
    QXmlStreamReader xml(response);
    // Depth counts open elements. The result is taken from the first element two levels below
    // Body, which is the return child of the response element.
    int depth = 0;
    int bodyDepth = -1;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == QLatin1String("Body") && xml.namespaceUri() == kEnvelopeNs) {
                bodyDepth = depth;
            } else if (xml.name() == QLatin1String("Fault") && xml.namespaceUri() == kEnvelopeNs) {
                QString faultString;
                QString faultCode;
                while (!xml.atEnd()) {
                    const auto t = xml.readNext();
                    if (t == QXmlStreamReader::EndElement && xml.name() == QLatin1String("Fault"))
                        break;
                    if (t != QXmlStreamReader::StartElement)
                        continue;
                    if (xml.name() == QLatin1String("faultstring"))
                        faultString = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    else if (xml.name() == QLatin1String("faultcode"))
                        faultCode = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                }
                throw ReportServiceError(faultString.isEmpty() ? faultCode : faultString);
            } else if (bodyDepth > 0 && depth == bodyDepth + 2) {
                // The response element's first child holds the result.
                bool ok = false;
                // readElementText consumes the end tag, but the function returns or throws here,
                // so the depth count is never read again.
                const int result = xml.readElementText().trimmed().toInt(&ok);
                if (!ok)
                    throw ReportServiceError(ReportServiceClient::tr(
                        "The problem report service gave an answer that is not a number"));
                return result;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // The end was reached without a fault or a result element.
    throw ReportServiceError(
        xml.hasError() ? ReportServiceClient::tr(
                             "The answer of the problem report service could not be read: %1")
                             .arg(xml.errorString())
                       : ReportServiceClient::tr("The problem report service gave no result"));
}

} // namespace ErrorReporterService

ReportServiceClient::ReportServiceClient(QObject* parent)
    : QObject(parent)
    , WSDLLocation(ErrorReporterService::configuredWsdlLocation())
    , network_(new QNetworkAccessManager(this)) {}

ReportServiceClient::~ReportServiceClient() = default;

QByteArray ReportServiceClient::transfer(QNetworkRequest request, const QByteArray* postBody,
                                         const QDeadlineTimer& deadline) {
    // Builds the timeout error. It is used both when the deadline has already passed and when the
    // timer fires.
    const auto timeOut = [this] {
        return ReportServiceError(
            ReportServiceClient::tr("The problem report service did not answer within %1 seconds")
                .arg(ErrorReporterService::secondsText(TimeoutMs)));
    };
    if (deadline.hasExpired())
        throw timeOut();
    request.setHeader(QNetworkRequest::UserAgentHeader, ErrorReporterService::kUserAgent);
    // Certificate errors are not ignored: a report is sent to the real host or not at all.
    QNetworkReply* reply = postBody ? network_->post(request, *postBody) : network_->get(request);
    // The reply is owned here and deleted on every return or throw.
    std::unique_ptr<QNetworkReply> owner(reply);
    // The answer is taken as it arrives, so no more than the cap is ever held.
    reply->setReadBufferSize(64 * 1024);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    bool tooLarge = false;
    QByteArray body;
    const auto take = [&] {
        if (tooLarge)
            return;
        // Reads at most one byte past the cap, enough to tell that the cap was exceeded without
        // holding more.
        body += reply->read(ErrorReporterService::kMaxAnswerBytes + 1 - body.size());
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (body.size() > ErrorReporterService::kMaxAnswerBytes ||
            (announced.isValid() &&
             announced.toLongLong() > ErrorReporterService::kMaxAnswerBytes)) {
            tooLarge = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, &loop, take);
    connect(reply, &QNetworkReply::readyRead, &loop, take);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    if (!reply->isFinished()) {
        // The timer gets whatever time the shared deadline has left, at least 1 ms, so the second
        // request has only the time the first one left.
        timer.start(int(std::max<qint64>(deadline.remainingTime(), 1)));
        // Paint events still run, so the window is not frozen; input waits.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (timedOut)
        throw timeOut();
    // Collects any data still buffered after finished, when no readyRead follows.
    take();
    if (tooLarge)
        throw ReportServiceError(
            ReportServiceClient::tr(
                "The problem report service sent more than %1 MiB; it was not read")
                .arg(ErrorReporterService::kMaxAnswerBytes / (1024 * 1024)));
    // The checks run in order: timeout, size, SOAP fault, HTTP status, then network error. An
    // aborted reply is therefore reported by its cause rather than as a cancelled operation.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A SOAP fault comes with status 500 and the fault in the body.
    if (postBody && status == 500 && body.contains("Fault"))
        ErrorReporterService::parseReportErrorResponse(body);
    if (status >= 400)
        throw ReportServiceError(
            ReportServiceClient::tr("The problem report service answered with HTTP error %1 %2")
                .arg(status)
                .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    if (reply->error() != QNetworkReply::NoError)
        throw ReportServiceError(reply->errorString());
    return body;
}

int ReportServiceClient::ReportError(int ProductID, const QString& Version, const QString& Company,
                                     const QString& Email, const QString& UserMessage,
                                     const QString& Report) {
    // The location is checked before any request, so a bad configured value fails without network
    // traffic.
    if (!ErrorReporterService::isHttps(WSDLLocation))
        throw ReportServiceError(
            ReportServiceClient::tr(
                "The address of the problem report service is not an https address "
                "(%1); nothing was sent")
                .arg(WSDLLocation.toDisplayString()));
    const WaitCursor wait;
    // One deadline covers both the description download and the report post.
    const QDeadlineTimer deadline(TimeoutMs);

    const QByteArray wsdl = transfer(QNetworkRequest(WSDLLocation), nullptr, deadline);
    const QUrl endpoint = ErrorReporterService::endpointFromWsdl(wsdl, WSDLLocation, Service, Port);

    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml"));
    // SOAPAction is sent as a quoted string, as SOAP 1.1 requires for this header.
    request.setRawHeader("SOAPAction", '"' + ErrorReporterService::kSoapAction.toUtf8() + '"');
    const QByteArray envelope = ErrorReporterService::buildReportErrorEnvelope(
        ProductID, Version, Company, Email, UserMessage, Report);
    return ErrorReporterService::parseReportErrorResponse(transfer(request, &envelope, deadline));
}
