// The update manager against a real HTTPS server on 127.0.0.1 with a
// certificate made for the test and trusted only by the manager under test.
#include "ReleaseTestSupport.h"

#include "Vantrel/update/VeltUpdateManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace vantrel;
using namespace vantrel::testing;

namespace vantrel {
// Readable failure messages.
void PrintTo(const UpdateAlert& alert, std::ostream* out) {
    *out << "{\"" << alert.messageText.toStdString() << "\", \"" << alert.informativeText.toStdString()
         << "\", [" << alert.buttons.join(", ").toStdString() << "]}";
}
} // namespace vantrel

namespace {

// Dialogs answered by the test, recorded for its checks. An alert without a
// scripted answer gets its last button ("OK", or "Later"): nothing ever waits.
class ScriptedDialogs final : public UpdateDialogs {
public:
    int showAlert(const UpdateAlert& alert) override {
        alerts.push_back(alert);
        if (duringAlert) {
            duringAlert(alert);
        }
        if (!answers.empty()) {
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return alert.buttons.isEmpty() ? 0 : static_cast<int>(alert.buttons.size() - 1);
    }
    std::optional<QString> chooseSaveLocation(const QString& proposedName, const QString& message) override {
        saveRequests.push_back({proposedName, message});
        return saveAnswer;
    }
    void reveal(const QString& path) override { revealed.push_back(path); }

    std::deque<int> answers;
    std::optional<QString> saveAnswer;
    std::function<void(const UpdateAlert&)> duringAlert;
    std::vector<UpdateAlert> alerts;
    std::vector<std::pair<QString, QString>> saveRequests;
    QStringList revealed;
};

// One server for the whole suite; each test writes its own routes.
struct Server {
    QTemporaryDir dir;
    QProcess process;
    int port = 0;
    QSslCertificate certificate;
    QString skipReason;

    QString path(const QString& name) const { return dir.filePath(name); }

    bool start() {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) {
            skipReason = QStringLiteral("openssl and python3 are needed (scripts/install-deps.sh --test)");
            return false;
        }
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-keyout", path("key.pem"), "-out", path("cert.pem"), "-days", "2", "-subj",
                       "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            skipReason = QStringLiteral("openssl could not make a certificate: ") +
                         QString::fromLocal8Bit(openssl.readAllStandardError());
            return false;
        }
        const auto certificates = QSslCertificate::fromPath(path("cert.pem"));
        if (certificates.size() != 1) {
            skipReason = QStringLiteral("the test certificate could not be read");
            return false;
        }
        certificate = certificates.first();
        setRoutes({});
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("python3"),
                      {QStringLiteral(VANTREL_RELEASE_SERVER), "--cert", path("cert.pem"), "--key",
                       path("key.pem"), "--routes", path("routes.json"), "--log", path("requests.log"),
                       "--headers-log", path("headers.log")});
        if (!process.waitForStarted(30000) || !process.waitForReadyRead(30000)) {
            skipReason = QStringLiteral("the HTTPS test server did not start");
            return false;
        }
        port = process.readLine().trimmed().toInt();
        return port > 0;
    }

    void stop() {
        if (process.state() != QProcess::NotRunning) {
            process.closeWriteChannel();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }

    QString url(const QString& route) const {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(port).arg(route);
    }

    void setRoutes(const QJsonObject& routes) const {
        QFile file(path("routes.json.new"));
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(routes).toJson());
        file.close();
        // Replaced in one step: the server never reads half a file.
        QFile::remove(path("routes.json"));
        QFile::rename(path("routes.json.new"), path("routes.json"));
        QFile::remove(path("requests.log"));
        QFile::remove(path("headers.log"));
    }

    // The headers of each request since the routes were last written, names in lower case.
    QList<QPair<QString, QMultiMap<QString, QString>>> requestHeaders() const {
        QList<QPair<QString, QMultiMap<QString, QString>>> all;
        QFile file(path("headers.log"));
        if (!file.open(QIODevice::ReadOnly)) {
            return all;
        }
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.trimmed().isEmpty()) {
                continue;
            }
            const QJsonObject request = QJsonDocument::fromJson(line).object();
            QMultiMap<QString, QString> headers;
            for (const QJsonValue& pair : request.value("headers").toArray()) {
                headers.insert(pair.toArray().at(0).toString().toLower(), pair.toArray().at(1).toString());
            }
            all.append({request.value("path").toString(), headers});
        }
        return all;
    }

    QStringList requests() const {
        QFile file(path("requests.log"));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

Server* server = nullptr;

const QString feedPath = QStringLiteral("/api/v1/releases/latest");
const QString archivePath = QStringLiteral("/files/Vantrel-1.4.0.zip");

QJsonObject route(int status, const QString& body, const QJsonObject& headers = {}) {
    return {{"status", status}, {"body", body}, {"headers", headers}};
}

QString feedBody(const std::string& artifact) {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"release", QString::fromStdString(artifact)}}).toJson());
}

class UpdateManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new Server;
        if (!server->start()) {
            server->stop();
        }
    }
    static void TearDownTestSuite() {
        server->stop();
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        if (server->port == 0) {
            GTEST_SKIP() << server->skipReason.toStdString();
        }
        release = sampleRelease();
        release.downloadURL = server->url(archivePath).toStdString();
        archive = QByteArray::fromStdString(sampleArchive());
        writeArchive(archive);
        info = {{"VeltAPIOrigin", server->url("/api")},
                {"VeltReleasePublicKey", QString::fromStdString(keys.publicKeyText())},
                {"CFBundleVersion", "41"}};
    }

    void writeArchive(const QByteArray& bytes) const {
        QFile file(server->path("archive.zip"));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }

    // Serves the signed release and the archive.
    void serveRelease(const QJsonObject& archiveRoute = {}) const {
        QJsonObject archiveAnswer = archiveRoute;
        if (archiveAnswer.isEmpty()) {
            archiveAnswer = {{"status", 200}, {"body_file", server->path("archive.zip")}};
        }
        server->setRoutes(
            {{feedPath, route(200, feedBody(artifactFor(release, keys)))}, {archivePath, archiveAnswer}});
    }

    std::unique_ptr<VeltUpdateManager> makeManager() {
        VeltUpdateManager::Environment environment = timeouts;
        environment.info = info;
        environment.dialogs = &dialogs;
        environment.trustedCertificates = {server->certificate};
        environment.temporaryDirectory = temporary.path();
        environment.system = system;
        return std::make_unique<VeltUpdateManager>(environment);
    }

    // Runs one check to its end with the event loop turning.
    void check() {
        auto manager = makeManager();
        checkWith(*manager);
    }
    void checkWith(VeltUpdateManager& manager) {
        manager.checkForUpdates();
        if (manager.isChecking()) {
            QEventLoop loop;
            QObject::connect(&manager, &VeltUpdateManager::checkingChanged, &loop, [&](bool checking) {
                if (!checking) {
                    loop.quit();
                }
            });
            QTimer guard; // a hung check fails the test instead of hanging the suite
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
            guard.start(60'000);
            loop.exec();
        }
        ASSERT_FALSE(manager.isChecking()) << "the check did not end";
    }

    UpdateAlert onlyAlert() const {
        EXPECT_EQ(dialogs.alerts.size(), 1u);
        return dialogs.alerts.empty() ? UpdateAlert{} : dialogs.alerts.front();
    }
    static UpdateAlert errorAlert(const QString& text) { return {QStringLiteral("Vantrel"), text, {}}; }
    static UpdateAlert upToDate() {
        return {QStringLiteral("You’re up to date."),
                QStringLiteral("You have the latest available version of Vantrel."),
                {}};
    }
    UpdateAlert updateReady() const {
        return {QStringLiteral("Vantrel 1.4.0 is ready."),
                QString::fromStdString(release.notes) +
                    QStringLiteral("\n\nDownload the update, quit Vantrel, and replace your existing app."),
                {QStringLiteral("Download Update"), QStringLiteral("Later")}};
    }
    static QString unavailable() {
        return QStringLiteral(
            "Vantrel couldn’t check or download updates right now. Please try again later.");
    }
    static QString invalidRelease() {
        return QStringLiteral("This update could not be verified. Please try again later.");
    }
    QStringList leftovers() const { return QDir(temporary.path()).entryList(QDir::Files | QDir::Hidden); }
    QStringList saved() const { return QDir(destination.path()).entryList(QDir::Files | QDir::Hidden); }

    SignedArtifact::KeyPair keys = SignedArtifact::KeyPair::generate();
    VeltRelease release;
    QByteArray archive;
    InfoDictionary info;
    SystemVersion system{99, 0, 0};
    VeltUpdateManager::Environment timeouts; // only its time limits are used
    ScriptedDialogs dialogs;
    QTemporaryDir temporary;
    QTemporaryDir destination;
};

} // namespace

TEST_F(UpdateManagerTest, OlderReleaseIsUpToDate) {
    info["CFBundleVersion"] = "50";
    serveRelease();
    check();
    EXPECT_EQ(onlyAlert(), upToDate());
    EXPECT_EQ(server->requests(), QStringList{feedPath});
    EXPECT_TRUE(dialogs.saveRequests.empty());
}

TEST_F(UpdateManagerTest, EqualBuildIsUpToDate) {
    info["CFBundleVersion"] = "42";
    serveRelease();
    check();
    EXPECT_EQ(onlyAlert(), upToDate());
}

TEST_F(UpdateManagerTest, NewerBuildIsDownloadedVerifiedAndSaved) {
    serveRelease();
    dialogs.answers = {0};
    const QString target = destination.filePath("Vantrel-1.4.0.zip");
    dialogs.saveAnswer = target;
    check();
    EXPECT_EQ(onlyAlert(), updateReady());
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(dialogs.saveRequests[0].first, "Vantrel-1.4.0.zip");
    EXPECT_TRUE(dialogs.saveRequests[0].second.startsWith("Save your verified Vantrel update."));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), archive);
    EXPECT_EQ(dialogs.revealed, QStringList{target});
    EXPECT_EQ(server->requests(), (QStringList{feedPath, archivePath}));
    EXPECT_EQ(leftovers(), QStringList{});
    EXPECT_EQ(saved(), QStringList{"Vantrel-1.4.0.zip"});
}

TEST_F(UpdateManagerTest, SavingReplacesAnExistingFileWhole) {
    serveRelease();
    dialogs.answers = {0};
    const QString target = destination.filePath("Vantrel-1.4.0.zip");
    QFile old(target);
    old.open(QIODevice::WriteOnly);
    old.write(QByteArray(100'000, 'o'));
    old.close();
    dialogs.saveAnswer = target;
    check();
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), archive);
    EXPECT_EQ(saved(), QStringList{"Vantrel-1.4.0.zip"}); // no temporary file left beside it
}

TEST_F(UpdateManagerTest, LaterEndsTheCheckWithoutDownloading) {
    serveRelease();
    dialogs.answers = {1};
    check();
    EXPECT_EQ(onlyAlert(), updateReady());
    EXPECT_EQ(server->requests(), QStringList{feedPath});
    EXPECT_TRUE(dialogs.saveRequests.empty());
}

TEST_F(UpdateManagerTest, MissingOrNonNumericInstalledBuildCountsAsOlder) {
    serveRelease();
    for (const std::optional<QString>& build :
         {std::optional<QString>(), std::optional<QString>("abc"), std::optional<QString>("41a"),
          std::optional<QString>(""), std::optional<QString>(" 50")}) {
        dialogs.alerts.clear();
        if (build) {
            info["CFBundleVersion"] = *build;
        } else {
            info.remove("CFBundleVersion");
        }
        check();
        EXPECT_EQ(onlyAlert(), updateReady()) << (build ? build->toStdString() : "(missing)");
    }
    // A release of build 1 is still newer than a build that is not a number.
    release.build = 1;
    serveRelease();
    dialogs.alerts.clear();
    check();
    EXPECT_EQ(onlyAlert(), updateReady());
}

TEST_F(UpdateManagerTest, NullOrAbsentReleaseIsUpToDate) {
    for (const QString& body :
         {QStringLiteral("{\"release\": null}"), QStringLiteral("{}"), QStringLiteral("{\"other\": 1}")}) {
        dialogs.alerts.clear();
        server->setRoutes({{feedPath, route(200, body)}});
        check();
        EXPECT_EQ(onlyAlert(), upToDate()) << body.toStdString();
    }
}

TEST_F(UpdateManagerTest, BodyOf20000BytesIsReadAnd20001IsRefused) {
    QString body = QStringLiteral("{\"release\": null}");
    body += QString(20'000 - body.size(), QLatin1Char(' '));
    server->setRoutes({{feedPath, route(200, body)}});
    check();
    EXPECT_EQ(onlyAlert(), upToDate());

    for (const bool chunked : {false, true}) {
        dialogs.alerts.clear();
        QJsonObject answer = route(200, body + QLatin1Char(' '));
        answer["chunked"] = chunked;
        server->setRoutes({{feedPath, answer}});
        check();
        EXPECT_EQ(onlyAlert(), errorAlert(unavailable())) << "chunked " << chunked;
    }
    // Much larger: refused without reading it all.
    dialogs.alerts.clear();
    QJsonObject huge = route(200, QString(5'000'000, QLatin1Char(' ')));
    huge["chunked"] = true;
    server->setRoutes({{feedPath, huge}});
    check();
    EXPECT_EQ(onlyAlert(), errorAlert(unavailable()));
}

TEST_F(UpdateManagerTest, ServerErrorIsUnavailable) {
    server->setRoutes({{feedPath, route(500, feedBody(artifactFor(release, keys)))}});
    check();
    EXPECT_EQ(onlyAlert(), errorAlert(unavailable()));
    dialogs.alerts.clear();
    server->setRoutes({{feedPath, route(404, "{}")}});
    check();
    EXPECT_EQ(onlyAlert(), errorAlert(unavailable()));
}

TEST_F(UpdateManagerTest, FeedRedirectIsNotFollowed) {
    const QString elsewhere = QStringLiteral("/elsewhere/latest");
    server->setRoutes({{feedPath, route(302, "", {{"Location", server->url(elsewhere)}})},
                       {elsewhere, route(200, feedBody(artifactFor(release, keys)))}});
    check();
    EXPECT_EQ(onlyAlert(), errorAlert(unavailable()));
    EXPECT_EQ(server->requests(), QStringList{feedPath});
}

TEST_F(UpdateManagerTest, DownloadRedirectIsNotFollowed) {
    const QString elsewhere = QStringLiteral("/mirror/Vantrel-1.4.0.zip");
    QJsonObject routes{{feedPath, route(200, feedBody(artifactFor(release, keys)))},
                       {archivePath, route(301, "", {{"Location", server->url(elsewhere)}})},
                       {elsewhere, QJsonObject{{"status", 200}, {"body_file", server->path("archive.zip")}}}};
    server->setRoutes(routes);
    dialogs.answers = {0};
    dialogs.saveAnswer = destination.filePath("Vantrel-1.4.0.zip");
    check();
    ASSERT_EQ(dialogs.alerts.size(), 2u);
    EXPECT_EQ(dialogs.alerts[1], errorAlert(unavailable()));
    EXPECT_EQ(server->requests(), (QStringList{feedPath, archivePath}));
    EXPECT_TRUE(dialogs.saveRequests.empty());
    EXPECT_EQ(saved(), QStringList{});
    EXPECT_EQ(leftovers(), QStringList{});
}

TEST_F(UpdateManagerTest, DownloadErrorStatusIsUnavailable) {
    serveRelease(route(404, "missing"));
    dialogs.answers = {0};
    dialogs.saveAnswer = destination.filePath("Vantrel-1.4.0.zip");
    check();
    ASSERT_EQ(dialogs.alerts.size(), 2u);
    EXPECT_EQ(dialogs.alerts[1], errorAlert(unavailable()));
    EXPECT_EQ(saved(), QStringList{});
    EXPECT_EQ(leftovers(), QStringList{});
}

TEST_F(UpdateManagerTest, TamperedArchiveIsNeverOffered) {
    QByteArray tampered = archive;
    tampered[1234] = static_cast<char>(tampered[1234] ^ 0x01); // one bit, same size
    writeArchive(tampered);
    serveRelease();
    dialogs.answers = {0};
    dialogs.saveAnswer = destination.filePath("Vantrel-1.4.0.zip");
    check();
    ASSERT_EQ(dialogs.alerts.size(), 2u);
    EXPECT_EQ(dialogs.alerts[1], errorAlert(invalidRelease()));
    EXPECT_TRUE(dialogs.saveRequests.empty());
    EXPECT_EQ(saved(), QStringList{});
    EXPECT_EQ(leftovers(), QStringList{});
}

TEST_F(UpdateManagerTest, WrongSizeIsNeverOffered) {
    for (const QByteArray& served : {archive + "x", archive.left(archive.size() - 1), archive + archive}) {
        for (const bool chunked : {false, true}) {
            dialogs.alerts.clear();
            writeArchive(served);
            serveRelease(QJsonObject{
                {"status", 200}, {"body_file", server->path("archive.zip")}, {"chunked", chunked}});
            dialogs.answers = {0};
            dialogs.saveAnswer = destination.filePath("Vantrel-1.4.0.zip");
            check();
            ASSERT_EQ(dialogs.alerts.size(), 2u) << served.size();
            EXPECT_EQ(dialogs.alerts[1], errorAlert(invalidRelease()))
                << served.size() << " chunked " << chunked;
            EXPECT_TRUE(dialogs.saveRequests.empty());
            EXPECT_EQ(saved(), QStringList{});
            EXPECT_EQ(leftovers(), QStringList{});
        }
    }
}

TEST_F(UpdateManagerTest, CancelledSaveLeavesNothing) {
    serveRelease();
    dialogs.answers = {0};
    dialogs.saveAnswer = std::nullopt;
    check();
    EXPECT_EQ(onlyAlert(), updateReady()); // no message after cancelling
    EXPECT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_TRUE(dialogs.revealed.isEmpty());
    EXPECT_EQ(saved(), QStringList{});
    EXPECT_EQ(leftovers(), QStringList{});
}

TEST_F(UpdateManagerTest, FailedWriteShowsTheSystemsReason) {
    serveRelease();
    dialogs.answers = {0};
    dialogs.saveAnswer = destination.filePath("no/such/folder/Vantrel-1.4.0.zip");
    check();
    ASSERT_EQ(dialogs.alerts.size(), 2u);
    EXPECT_EQ(dialogs.alerts[1].messageText, "Vantrel");
    EXPECT_FALSE(dialogs.alerts[1].informativeText.isEmpty());
    EXPECT_TRUE(dialogs.revealed.isEmpty());
    EXPECT_EQ(saved(), QStringList{});
    EXPECT_EQ(leftovers(), QStringList{});
}

TEST_F(UpdateManagerTest, SecondCheckWhileWaitingOnAnAlertDoesNothing) {
    serveRelease();
    auto manager = makeManager();
    int secondChecks = 0;
    dialogs.duringAlert = [&](const UpdateAlert&) {
        // As with a real modal alert, the event loop keeps turning while it waits.
        EXPECT_TRUE(manager->isChecking());
        manager->checkForUpdates();
        QEventLoop waiting;
        QTimer::singleShot(150, &waiting, [&] { manager->checkForUpdates(); });
        QTimer::singleShot(300, &waiting, &QEventLoop::quit);
        waiting.exec();
        ++secondChecks;
    };
    dialogs.answers = {0};
    dialogs.saveAnswer = std::nullopt;
    checkWith(*manager);
    EXPECT_EQ(secondChecks, 1);
    EXPECT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(server->requests(), (QStringList{feedPath, archivePath}));
    // Once idle, a check runs again.
    dialogs.duringAlert = nullptr;
    dialogs.answers = {1};
    checkWith(*manager);
    EXPECT_EQ(dialogs.alerts.size(), 2u);
    EXPECT_EQ(server->requests().count(feedPath), 2);
}

TEST_F(UpdateManagerTest, SecondCheckWhileTheRequestIsInFlightDoesNothing) {
    info["CFBundleVersion"] = "50";
    serveRelease();
    auto manager = makeManager();
    manager->checkForUpdates();
    EXPECT_TRUE(manager->isChecking());
    manager->checkForUpdates();
    checkWith(*manager); // this third call is ignored too; it waits for the first check
    EXPECT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(server->requests(), QStringList{feedPath});
}

TEST_F(UpdateManagerTest, ManagerClosedWhileAnAlertWaitsEndsQuietly) {
    release.sha256[0] = 'A'; // an error alert
    serveRelease();
    auto manager = makeManager();
    VeltUpdateManager* raw = manager.get();
    dialogs.duringAlert = [&](const UpdateAlert&) { manager.reset(); };
    raw->checkForUpdates();
    for (int i = 0; i < 200 && manager; ++i) {
        QEventLoop step;
        QTimer::singleShot(20, &step, &QEventLoop::quit);
        step.exec();
    }
    EXPECT_EQ(manager, nullptr);
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0], errorAlert(invalidRelease()));
    EXPECT_EQ(leftovers(), QStringList{});
}

TEST_F(UpdateManagerTest, MissingConfigurationSaysSoWithoutAsking) {
    const QString missing = QString::fromUtf8(ReleaseError::configurationMissing().what());
    serveRelease();
    const InfoDictionary good = info;
    for (const auto& change : std::vector<std::function<void(InfoDictionary&)>>{
             [](InfoDictionary& i) { i.remove("VeltAPIOrigin"); },
             [](InfoDictionary& i) { i.remove("VeltReleasePublicKey"); },
             [](InfoDictionary& i) { i["VeltReleasePublicKey"] = ""; },
             [&](InfoDictionary& i) { i["VeltAPIOrigin"] = "http://127.0.0.1:1/api"; },
             [](InfoDictionary& i) { i["VeltAPIOrigin"] = "https:///api"; },
             [](InfoDictionary& i) { i["VeltAPIOrigin"] = "not a url"; }}) {
        info = good;
        change(info);
        dialogs.alerts.clear();
        check();
        EXPECT_EQ(onlyAlert(), errorAlert(missing));
    }
    EXPECT_EQ(server->requests(), QStringList{});
}

TEST_F(UpdateManagerTest, ArtifactFromAnotherKeyIsRejected) {
    const SignedArtifact::KeyPair stranger = SignedArtifact::KeyPair::generate();
    server->setRoutes({{feedPath, route(200, feedBody(artifactFor(release, stranger)))}});
    check();
    EXPECT_EQ(onlyAlert(), errorAlert(QString::fromUtf8(ReleaseError::invalidArtifact().what())));
}

TEST_F(UpdateManagerTest, ReleaseBreakingARuleIsRejected) {
    release.sha256[0] = 'A';
    serveRelease();
    check();
    EXPECT_EQ(onlyAlert(), errorAlert(invalidRelease()));
}

TEST_F(UpdateManagerTest, MalformedFeedShowsTheDecodingError) {
    for (const QString& body : {QStringLiteral("not json"), QStringLiteral("{\"release\": 5}"),
                                QStringLiteral("[]"), QStringLiteral("")}) {
        dialogs.alerts.clear();
        server->setRoutes({{feedPath, route(200, body)}});
        check();
        EXPECT_EQ(onlyAlert(),
                  errorAlert(QStringLiteral("The data couldn’t be read because it isn’t in the correct "
                                            "format.")))
            << body.toStdString();
    }
}

TEST_F(UpdateManagerTest, ReleaseForANewerSystemIsNotOffered) {
    system = {6, 1, 0};
    release.minimumOS = "6.2";
    serveRelease();
    check();
    EXPECT_EQ(onlyAlert(), (UpdateAlert{"Vantrel", "Vantrel 1.4.0 needs Linux 6.2 or later.", {}}));
    EXPECT_EQ(server->requests(), QStringList{feedPath});
    dialogs.alerts.clear();
    release.minimumOS = "6.1";
    serveRelease();
    check();
    EXPECT_EQ(onlyAlert(), updateReady());
}

TEST_F(UpdateManagerTest, UntrustedCertificateFailsTheCheck) {
    // Without the test's certificate the manager trusts only the system's
    // authorities, and the connection is refused before any request.
    serveRelease();
    VeltUpdateManager::Environment environment;
    environment.info = info;
    environment.dialogs = &dialogs;
    environment.temporaryDirectory = temporary.path();
    VeltUpdateManager manager(environment);
    checkWith(manager);
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].messageText, "Vantrel");
    EXPECT_NE(dialogs.alerts[0].informativeText, upToDate().informativeText);
    EXPECT_EQ(server->requests(), QStringList{});
}

// --- time limits -------------------------------------------------------------
// A transfer is given up when it makes no progress for its limit: 20 s for the feed, 120 s for
// the archive. The server here stalls for real; the tests that need not wait that long give the
// manager shorter limits, and one waits out the feed's real 20 s.

TEST_F(UpdateManagerTest, TheLimitsAre20SecondsForTheFeedAnd120ForTheArchive) {
    const VeltUpdateManager::Environment defaults;
    EXPECT_EQ(defaults.feedTimeoutMs, 20'000);
    EXPECT_EQ(defaults.downloadTimeoutMs, 120'000);
}

TEST_F(UpdateManagerTest, FeedThatStallsIsGivenUpAtItsLimit) {
    timeouts.feedTimeoutMs = 1'000;
    timeouts.downloadTimeoutMs = 10'000;
    server->setRoutes({{feedPath, QJsonObject{{"status", 200},
                                              {"body", feedBody(artifactFor(release, keys))},
                                              {"stall_after", -1},
                                              {"stall_seconds", 30}}}});
    QElapsedTimer elapsed;
    elapsed.start();
    check();
    const qint64 took = elapsed.elapsed();
    EXPECT_EQ(onlyAlert(), errorAlert(unavailable()));
    EXPECT_GE(took, 900);
    EXPECT_LT(took, 6'000); // the feed's limit, not the archive's
}

TEST_F(UpdateManagerTest, FeedThatStallsForTwentySecondsIsGivenUpThen) {
    // The real limit, waited out: a server that answers nothing is given up after 20 s, not before.
    server->setRoutes({{feedPath, QJsonObject{{"status", 200},
                                              {"body", feedBody(artifactFor(release, keys))},
                                              {"stall_after", -1},
                                              {"stall_seconds", 60}}}});
    QElapsedTimer elapsed;
    elapsed.start();
    check();
    const qint64 took = elapsed.elapsed();
    EXPECT_EQ(onlyAlert(), errorAlert(unavailable()));
    EXPECT_GE(took, 19'500);
    EXPECT_LT(took, 26'000);
}

TEST_F(UpdateManagerTest, FeedThatIsSlowButWithinItsLimitIsRead) {
    timeouts.feedTimeoutMs = 3'000;
    server->setRoutes({{feedPath, QJsonObject{{"status", 200},
                                              {"body", feedBody(artifactFor(release, keys))},
                                              {"stall_after", -1},
                                              {"stall_seconds", 1}}}});
    dialogs.answers = {1};
    check();
    EXPECT_EQ(onlyAlert(), updateReady());
}

TEST_F(UpdateManagerTest, DownloadThatStallsMidwayIsGivenUpAtItsLimitAndLeavesNothing) {
    timeouts.feedTimeoutMs = 10'000;
    timeouts.downloadTimeoutMs = 1'500;
    serveRelease({{"status", 200},
                  {"body_file", server->path("archive.zip")},
                  {"stall_after", static_cast<int>(archive.size() / 2)},
                  {"stall_seconds", 30}});
    dialogs.answers = {0};
    dialogs.saveAnswer = destination.filePath("Vantrel-1.4.0.zip");
    QElapsedTimer elapsed;
    elapsed.start();
    check();
    const qint64 took = elapsed.elapsed();
    ASSERT_EQ(dialogs.alerts.size(), 2u);
    EXPECT_EQ(dialogs.alerts[0], updateReady());
    EXPECT_EQ(dialogs.alerts[1], errorAlert(unavailable()));
    EXPECT_GE(took, 1'400);
    EXPECT_LT(took, 8'000);
    EXPECT_TRUE(dialogs.saveRequests.empty());
    EXPECT_EQ(leftovers(), QStringList{});
    EXPECT_EQ(saved(), QStringList{});
}

TEST_F(UpdateManagerTest, DownloadSlowerThanTheFeedLimitIsStillWithinItsOwn) {
    // The archive has the longer limit: a pause the feed would not be allowed is fine here.
    timeouts.feedTimeoutMs = 1'000;
    timeouts.downloadTimeoutMs = 10'000;
    serveRelease({{"status", 200},
                  {"body_file", server->path("archive.zip")},
                  {"stall_after", static_cast<int>(archive.size() / 2)},
                  {"stall_seconds", 2}});
    dialogs.answers = {0};
    const QString target = destination.filePath("Vantrel-1.4.0.zip");
    dialogs.saveAnswer = target;
    check();
    EXPECT_EQ(onlyAlert(), updateReady());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), archive);
}

// --- what the requests carry ---------------------------------------------------
// Like a private browsing session: nothing cached is used, no cookie is kept or sent, and no
// credentials are offered.

TEST_F(UpdateManagerTest, FeedRequestAsksPastAnyCache) {
    serveRelease();
    dialogs.answers = {1};
    check();
    const auto requests = server->requestHeaders();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].first, feedPath);
    EXPECT_EQ(requests[0].second.values("cache-control"), QStringList{"no-cache"});
}

TEST_F(UpdateManagerTest, FeedAnsweredAsCacheableIsFetchedAgainNextTime) {
    server->setRoutes({{feedPath, route(200, feedBody(artifactFor(release, keys)),
                                        {{"Cache-Control", "public, max-age=3600"},
                                         {"Last-Modified", "Mon, 02 Nov 2026 10:00:00 GMT"},
                                         {"ETag", "\"v1\""}})}});
    dialogs.answers = {1, 1};
    auto manager = makeManager();
    checkWith(*manager);
    checkWith(*manager);
    EXPECT_EQ(dialogs.alerts, (std::vector<UpdateAlert>{updateReady(), updateReady()}));
    EXPECT_EQ(server->requests(), (QStringList{feedPath, feedPath}));
    for (const auto& request : server->requestHeaders()) {
        // Asked in full each time, never "only if changed".
        EXPECT_FALSE(request.second.contains("if-none-match"));
        EXPECT_FALSE(request.second.contains("if-modified-since"));
    }
}

TEST_F(UpdateManagerTest, CookiesAreNeitherKeptNorSent) {
    server->setRoutes(
        {{feedPath,
          route(200, feedBody(artifactFor(release, keys)), {{"Set-Cookie", "session=feed; Path=/"}})},
         {archivePath, QJsonObject{{"status", 200},
                                   {"body_file", server->path("archive.zip")},
                                   {"headers", QJsonObject{{"Set-Cookie", "more=archive; Path=/"}}}}}});
    dialogs.answers = {0, 1};
    dialogs.saveAnswer = destination.filePath("Vantrel-1.4.0.zip");
    auto manager = makeManager();
    checkWith(*manager);
    checkWith(*manager); // a second check with the same manager, which a cookie jar would remember
    EXPECT_EQ(server->requests(), (QStringList{feedPath, archivePath, feedPath}));
    for (const auto& request : server->requestHeaders()) {
        EXPECT_FALSE(request.second.contains("cookie"))
            << request.first.toStdString() << " sent " << request.second.value("cookie").toStdString();
    }
}

TEST_F(UpdateManagerTest, AServiceAskingForCredentialsGetsNoneAndIsUnavailable) {
    server->setRoutes(
        {{feedPath, route(401, "who are you?", {{"WWW-Authenticate", "Basic realm=\"velt\""}})}});
    auto manager = makeManager();
    checkWith(*manager);
    checkWith(*manager);
    EXPECT_EQ(dialogs.alerts,
              (std::vector<UpdateAlert>{errorAlert(unavailable()), errorAlert(unavailable())}));
    // One request a check: no second try with credentials.
    EXPECT_EQ(server->requests(), (QStringList{feedPath, feedPath}));
    for (const auto& request : server->requestHeaders()) {
        EXPECT_FALSE(request.second.contains("authorization")) << request.first.toStdString();
    }
}

TEST_F(UpdateManagerTest, CredentialsInTheServiceAddressAreNeverSent) {
    // Even an address that names a user and password does not make the manager offer them.
    info["VeltAPIOrigin"] = QStringLiteral("https://ann:secret@127.0.0.1:%1/api").arg(server->port);
    server->setRoutes(
        {{feedPath, route(401, "who are you?", {{"WWW-Authenticate", "Basic realm=\"velt\""}})}});
    check();
    EXPECT_EQ(onlyAlert(), errorAlert(unavailable()));
    EXPECT_EQ(server->requests(), QStringList{feedPath});
    for (const auto& request : server->requestHeaders()) {
        EXPECT_FALSE(request.second.contains("authorization")) << request.first.toStdString();
    }
}
