#include "CoreFixture.h"
#include "LogCapture.h"
#include "SimulatorRun.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

constexpr int WaitMs = 10000;

const QString ScanTopic = QStringLiteral("velt/blm/barcode/maintenance/scanned");
const QString ValidatorSetTopic = QStringLiteral("velt/blm/config/set");
const QString EthernetSetTopic = QStringLiteral("velt/network/ethernet/config/set");
const QString SoundTopic = QStringLiteral("velt/inspector/audio/play");
const QString LedTopic = QStringLiteral("velt/board/led/play/request/1");

const QByteArray ObcUrl = "mqtt://tech:s3cret@10.0.0.5:1884";
const QByteArray Manual = R"({"method": "manual", "address": "10.0.0.20",
    "netmask": "255.255.255.0", "gateway": "10.0.0.1", "dns0": "10.0.0.1", "dns1": "8.8.8.8"})";

const QStringList ObcLines = {"OBC : " + QString::fromLatin1(ObcUrl)};
const QStringList ManualLines = {"Method : manual",         "Address : 10.0.0.20",
                                 "Netmask : 255.255.255.0", "Gateway : 10.0.0.1",
                                 "DNS #0 : 10.0.0.1",       "DNS #1 : 8.8.8.8"};
// The six lines of an "eth0" whose members are all missing or not strings, but for the method.
QStringList emptyLines(const QString &method)
{
    return {
        "Method : " + method, "Address : ", "Netmask : ", "Gateway : ", "DNS #0 : ", "DNS #1 : "};
}

// The "blm" part of the validator request for ObcUrl.
const QJsonObject ObcRequest = {{"obu_host", "10.0.0.5"},
                                {"obu_port", 1884},
                                {"obu_username", "tech"},
                                {"obu_password", "s3cret"}};

QJsonObject ethernetRequest(const QString &method, const QStringList &addresses = {})
{
    const QStringList keys = {"address", "netmask", "gateway", "dns0", "dns1"};
    QJsonObject request = {{"interface", "eth0"}, {"method", method}};
    for (int i = 0; i < keys.size(); ++i)
        request.insert(keys.at(i), addresses.value(i));
    return request;
}

const QJsonObject ManualRequest =
    ethernetRequest("manual", {"10.0.0.20", "255.255.255.0", "10.0.0.1", "10.0.0.1", "8.8.8.8"});
const QJsonObject AutoRequest = ethernetRequest("auto");

const QString Scanned = QStringLiteral("Maintenance Barcode scanned");
const QString ApplyingValidator = QStringLiteral("Applying Validator configuration");
const QString ApplyingEthernet = QStringLiteral("Applying Ethernet configuration to eth0");
const QString BadObc = QStringLiteral("WARN: OBC URL is not valid : ");
const QString NotEth0 = QStringLiteral("WARN: Active ethernet interface is not 'eth0' : ");

QJsonObject objectOf(const QByteArray &payload)
{
    return QJsonDocument::fromJson(payload).object();
}

} // namespace

class MaintenanceBarcodesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_broker = std::make_unique<MosquittoBroker>();
        QVERIFY(m_broker->start());
    }
    void cleanupTestCase() { m_broker.reset(); }

    void scanned_data()
    {
        QTest::addColumn<QString>("interface"); // reported by the network service; null: none yet
        QTest::addColumn<bool>("session");
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("applied");
        QTest::addColumn<QStringList>("logs");     // the manager's lines, after its prefix
        QTest::addColumn<QJsonObject>("obc");      // "blm" of the validator request; empty: none
        QTest::addColumn<QJsonObject>("ethernet"); // the ethernet request; empty: none

        const QString eth0 = QStringLiteral("eth0");

        QTest::newRow("validator only")
            << eth0 << true << QByteArray(R"({"validator": {"obc": ")" + ObcUrl + R"("}})")
            << ObcLines << QStringList{Scanned, ApplyingValidator} << ObcRequest << QJsonObject();
        QTest::newRow("eth0 manual")
            << eth0 << true << QByteArray(R"({"network": {"eth0": )" + Manual + "}}") << ManualLines
            << QStringList{Scanned, ApplyingEthernet} << QJsonObject() << ManualRequest;
        QTest::newRow("both, other members ignored")
            << eth0 << true
            << QByteArray(R"({"version": 2, "validator": {"obc": ")" + ObcUrl +
                          R"(", "passback": 9}, "network": {"wlan0": {}, "eth0": )" + Manual + "}}")
            << ObcLines + ManualLines << QStringList{Scanned, ApplyingValidator, ApplyingEthernet}
            << ObcRequest << ManualRequest;
        // Any other method word is automatic addressing: the document's values are shown, but
        // none is sent.
        QTest::newRow("method dhcp")
            << eth0 << true
            << QByteArray(R"({"network": {"eth0": {"method": "dhcp", "address": "10.0.0.20",
                "netmask": "255.255.255.0", "gateway": "10.0.0.1", "dns0": "10.0.0.1",
                "dns1": "8.8.8.8"}}})")
            << QStringList{"Method : dhcp",      "Address : 10.0.0.20", "Netmask : 255.255.255.0",
                           "Gateway : 10.0.0.1", "DNS #0 : 10.0.0.1",   "DNS #1 : 8.8.8.8"}
            << QStringList{Scanned, ApplyingEthernet} << QJsonObject() << AutoRequest;
        QTest::newRow("method Manual, capital M")
            << eth0 << true
            << QByteArray(R"({"network": {"eth0": {"method": "Manual", "address": "10.0.0.20"}}})")
            << QStringList{"Method : Manual", "Address : 10.0.0.20", "Netmask : ",
                           "Gateway : ",      "DNS #0 : ",           "DNS #1 : "}
            << QStringList{Scanned, ApplyingEthernet} << QJsonObject() << AutoRequest;
        QTest::newRow("invalid OBC URL, network still applied")
            << eth0 << true
            << QByteArray(R"({"validator": {"obc": "mqtt://obc:99999"}, "network": {"eth0": )" +
                          Manual + "}}")
            << ManualLines << QStringList{Scanned, BadObc + "mqtt://obc:99999", ApplyingEthernet}
            << QJsonObject() << ManualRequest;
        QTest::newRow("empty OBC, no network")
            << eth0 << true << QByteArray(R"({"validator": {"obc": ""}})") << QStringList()
            << QStringList{Scanned, BadObc} << QJsonObject() << QJsonObject();
        QTest::newRow("interface not eth0, validator still counts")
            << "enp1s0" << true
            << QByteArray(R"({"validator": {"obc": ")" + ObcUrl + R"("}, "network": {"eth0": )" +
                          Manual + "}}")
            << ObcLines << QStringList{Scanned, ApplyingValidator, NotEth0 + "enp1s0"} << ObcRequest
            << QJsonObject();
        QTest::newRow("interface not reported yet")
            << QString() << true << QByteArray(R"({"network": {"eth0": )" + Manual + "}}")
            << QStringList() << QStringList{Scanned, NotEth0} << QJsonObject() << QJsonObject();

        // Wrong types read as empty texts and objects.
        QTest::newRow("sections not objects")
            << eth0 << true
            << QByteArray(R"({"validator": ")" + ObcUrl + R"(", "network": ["eth0"]})")
            << QStringList() << QStringList{Scanned, BadObc} << QJsonObject() << QJsonObject();
        QTest::newRow("obc a number, eth0 a number")
            << eth0 << true << QByteArray(R"({"validator": {"obc": 1883}, "network": {"eth0": 5}})")
            << emptyLines("") << QStringList{Scanned, BadObc, ApplyingEthernet} << QJsonObject()
            << AutoRequest;
        QTest::newRow("manual with addresses not strings")
            << eth0 << true
            << QByteArray(R"({"network": {"eth0": {"method": "manual", "address": 10,
                "netmask": null, "gateway": true, "dns0": [], "dns1": {}}}})")
            << emptyLines("manual") << QStringList{Scanned, ApplyingEthernet} << QJsonObject()
            << ethernetRequest("manual");
        QTest::newRow("members at the wrong level")
            << eth0 << true
            << QByteArray(R"({"obc": ")" + ObcUrl + R"(", "eth0": )" + Manual +
                          R"(, "network": {"method": "manual"}})")
            << QStringList() << QStringList{Scanned} << QJsonObject() << QJsonObject();
        QTest::newRow("array document") << eth0 << true << QByteArray("[1, 2]") << QStringList()
                                        << QStringList{Scanned} << QJsonObject() << QJsonObject();
        // Dropped by the validator manager as malformed: never reaches the application core.
        QTest::newRow("number document") << eth0 << true << QByteArray("42") << QStringList()
                                         << QStringList() << QJsonObject() << QJsonObject();

        QTest::newRow("no session, well formed")
            << eth0 << false
            << QByteArray(R"({"validator": {"obc": ")" + ObcUrl + R"("}, "network": {"eth0": )" +
                          Manual + "}}")
            << QStringList()
            << QStringList{Scanned, "WARN: Maintenance session is not active. Ignoring."}
            << QJsonObject() << QJsonObject();
    }

    // One scanned document: the lines, the log, the requests to the services and the feedback,
    // all in order, and nothing else on the broker.
    void scanned()
    {
        QFETCH(QString, interface);
        QFETCH(bool, session);
        QFETCH(QByteArray, document);
        QFETCH(QStringList, applied);
        QFETCH(QStringList, logs);
        QFETCH(QJsonObject, obc);
        QFETCH(QJsonObject, ethernet);

        CoreFixture f(*m_broker);
        GUIManager &m = f.manager();
        QVERIFY(f.waitReady());
        manager::Ethernet &eth = *m.network().ethernet();
        // What the services reported before the scan: the barcode changes only what it applies.
        f.inject("velt/blm/config", R"({"blm": {"obu_host": "192.168.1.1", "obu_port": "1883",
                                     "obu_username": "obu", "obu_password": "old"},
                                     "validator": {"passbackTime": "30", "qr_passback": "true"}})");
        f.inject("velt/network/ethernet/config",
                 R"({"interface": "eth0", "method": "manual", "address": "192.168.1.50",
                     "netmask": "255.255.255.0", "gateway": "192.168.1.1", "dns0": "192.168.1.1",
                     "dns1": ""})");
        if (!interface.isNull())
            f.inject("velt/network/ethernet/state",
                     QJsonDocument(QJsonObject{{"interface", interface}}).toJson());
        QCOMPARE(eth.interface(), interface);
        const QUrl obcBefore = m.validator().config()->obuUrl();
        const QVariantMap configBefore = eth.config()->toMap();
        if (session)
            m.settingsLoginRequest("5826");
        QCOMPARE(m.session().sessionActive(), session);
        QVERIFY(f.drain());
        f.observer().clear();
        QSignalSpy appliedSpy(&m, &GUIManager::barcodeConfigurationApplied);
        LogCapture log;

        f.inject(ScanTopic, document);
        QVERIFY(f.drain());

        QStringList managerLines;
        for (const QString &line : log.lines()) {
            if (line.startsWith("[GUIManager] "))
                managerLines << line.mid(13);
        }
        QCOMPARE(managerLines, logs);

        const bool feedback = !applied.isEmpty();
        QStringList topics;
        if (!obc.isEmpty())
            topics << ValidatorSetTopic;
        if (!ethernet.isEmpty())
            topics << EthernetSetTopic;
        if (feedback)
            topics << SoundTopic << LedTopic;
        QStringList published;
        for (const MqttObserver::Message &message : f.observer().messages()) {
            if (message.topic != "tst/mark")
                published << message.topic;
        }
        QCOMPARE(published, topics);

        QCOMPARE(appliedSpy.count(), feedback ? 1 : 0);
        if (feedback) {
            QCOMPARE(appliedSpy.first().first().toStringList(), applied);
            QCOMPARE(
                objectOf(f.observer().messages(SoundTopic).first().payload),
                QJsonObject({{"device", "internal"}, {"filepath", "/opt/velt/pernix/Valid.wav"}}));
            QCOMPARE(log.count("[Board] Setting LEDs to : VALID"), 1);
        }

        if (obc.isEmpty()) {
            QCOMPARE(m.validator().config()->obuUrl(), obcBefore);
        } else {
            // Only the URL changes; the rest of the validator's configuration goes back as it was.
            QCOMPARE(objectOf(f.observer().messages(ValidatorSetTopic).first().payload),
                     QJsonObject({{"blm", obc},
                                  {"validator",
                                   QJsonObject{{"passbackTime", 30}, {"qr_passback", true}}}}));
            QCOMPARE(m.validator().config()->obuUrl().host(), obc.value("obu_host").toString());
        }

        if (ethernet.isEmpty()) {
            QCOMPARE(eth.method(), QString("manual"));
            QCOMPARE(eth.config()->toMap(), configBefore);
        } else {
            QCOMPARE(objectOf(f.observer().messages(EthernetSetTopic).first().payload), ethernet);
            // The screen's copy of the configuration follows what was sent.
            QCOMPARE(eth.method(), ethernet.value("method").toString());
            QCOMPARE(eth.config()->address(), ethernet.value("address").toString());
            QCOMPARE(eth.config()->mask(), ethernet.value("netmask").toString());
            QCOMPARE(eth.config()->gateway(), ethernet.value("gateway").toString());
            QCOMPARE(eth.config()->dns0(), ethernet.value("dns0").toString());
            QCOMPARE(eth.config()->dns1(), ethernet.value("dns1").toString());
        }
    }

    // From the simulated validator service's scan to the simulated services' reports: both take
    // the settings and report them back, and the unit confirms with sound and LEDs.
    void appliedByTheServices()
    {
        // A broker of its own: the simulator leaves retained reports behind.
        MosquittoBroker broker;
        QVERIFY(broker.start());
        CoreFixture f(broker);
        GUIManager &m = f.manager();
        manager::Validator &validator = m.validator();
        manager::Ethernet &eth = *m.network().ethernet();
        SimulatorRun sim(broker.host(), broker.port());
        QVERIFY(f.waitReady());
        QTRY_COMPARE_WITH_TIMEOUT(eth.interface(), QString("eth0"), WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!eth.ipv4()->address().isEmpty(), WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!validator.config()->obuUrl().isEmpty(), WaitMs);
        QVERIFY(eth.ipv4()->address() != "10.0.0.20");
        QVERIFY(validator.config()->obuUrl().host() != "10.0.0.5");

        m.settingsLoginRequest("5826");
        QVERIFY(m.session().sessionActive());
        QSignalSpy appliedSpy(&m, &GUIManager::barcodeConfigurationApplied);
        QSignalSpy configs(&validator, &manager::Validator::configChanged);
        LogCapture log;
        const QByteArray document =
            QJsonDocument(objectOf(R"({"validator": {"obc": ")" + ObcUrl +
                                   R"("}, "network": {"eth0": )" + Manual + "}}"))
                .toJson(QJsonDocument::Compact);
        // One quoted word for the simulator's command line, the inner quotes escaped.
        const QString word = '"' + QString::fromUtf8(document).replace('"', "\\\"") + '"';
        QCOMPARE(sim.execute("validator maintenance " + word), QString());

        QTRY_COMPARE_WITH_TIMEOUT(appliedSpy.count(), 1, WaitMs);
        QCOMPARE(appliedSpy.first().first().toStringList(), ObcLines + ManualLines);
        // The validator service's own report carries the new URL.
        QTRY_VERIFY_WITH_TIMEOUT(configs.count() > 0, WaitMs);
        QCOMPARE(validator.config()->obuUrl(), QUrl(QString::fromLatin1(ObcUrl)));
        // The address in use is the network service's, not the request's.
        QTRY_COMPARE_WITH_TIMEOUT(eth.ipv4()->address(), QString("10.0.0.20"), WaitMs);
        QCOMPARE(eth.ipv4()->mask(), QString("255.255.255.0"));
        QCOMPARE(eth.ipv4()->gateway(), QString("10.0.0.1"));
        QCOMPARE(eth.method(), QString("manual"));

        // A request answered by the simulator after everything the manager sent before it: what
        // the services received is complete by then.
        const int answered = configs.count();
        validator.refreshConfig();
        QTRY_VERIFY_WITH_TIMEOUT(configs.count() > answered, WaitMs);
        QCOMPARE(log.countStartingWith("[sim:validator] velt/blm/config/set "), 1);
        QCOMPARE(log.countStartingWith("[sim:network] velt/network/ethernet/config/set "), 1);
        QCOMPARE(log.count("[sim:inspector] velt/inspector/audio/play "
                           R"({"device":"internal","filepath":"/opt/velt/pernix/Valid.wav"})"),
                 1);
        QCOMPARE(log.count("[sim:board] velt/board/led/play/request/1 "
                           R"({"repeat":3,"steps":[{"color":{"b":0,"g":255,"r":0},"duration":100},)"
                           R"({"color":{"b":0,"g":0,"r":0},"duration":50}]})"),
                 1);
        QCOMPARE(log.countStartingWith("[sim:board] velt/board/led/"), 1);
        QCOMPARE(appliedSpy.count(), 1);
    }

private:
    std::unique_ptr<MosquittoBroker> m_broker;
};

QTEST_MAIN(MaintenanceBarcodesTest)
#include "tst_maintenancebarcodes.moc"
