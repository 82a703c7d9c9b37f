#include "BrokerClient.h"
#include "Json.h"
#include "LogCapture.h"
#include "MosquittoBroker.h"
#include "MqttObserver.h"
#include "Validator.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using manager::MqttClient;
using manager::Validator;

namespace {

const QString Base = QStringLiteral("velt/blm");

QJsonObject objectOf(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// A status report with the given "state" flags and a card reader in the given state number.
QByteArray statusReport(const QByteArray &state, int readerState = 2)
{
    return R"({"service": true, "obu": {"vehicleUuid": "bus-17"},
               "route": {"axisName": "X95"},
               "device": {"rfid": {"state": )" +
           QByteArray::number(readerState) + R"(}, "barcode": {"enabled": true}},
               "state": )" +
           state + "}";
}

} // namespace

class ValidatorTest : public QObject
{
    Q_OBJECT

private slots:
    void statusEvaluation_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("code");

        const QByteArray allGood = R"({"hasRfid": true, "hasRoute": true, "hasQr": true,
                                      "hasObu": true, "hasNtp": true})";
        QTest::newRow("online") << statusReport(allGood) << "online"
                                << ""
                                << "";
        QTest::newRow("init wins over everything")
            << statusReport(R"({"init": true, "hasRfid": false})") << "init"
            << ""
            << "";
        QTest::newRow("reader updating")
            << statusReport(R"({"hasRfid": false, "hasRoute": true})", 4) << "offline"
            << "RFID firmware is updating"
            << "#0003";
        QTest::newRow("reader not operational")
            << statusReport(R"({"hasRfid": false, "hasRoute": true})", 5) << "offline"
            << "RFID is not operational"
            << "#0004";
        QTest::newRow("no state object") << QByteArray(R"({"service": true})") << "offline"
                                         << "RFID is not operational"
                                         << "#0004";
        QTest::newRow("NTP lost, even with a route")
            << statusReport(R"({"hasRfid": true, "hasRoute": true, "hasQr": true,
                               "hasObu": true, "hasNtp": false})")
            << "offline"
            << "NTP not synchronized"
            << "#0007";
        QTest::newRow("missing hasNtp is not NTP lost")
            << statusReport(R"({"hasRfid": true, "hasRoute": true, "hasQr": true,
                               "hasObu": true})")
            << "online"
            << ""
            << "";
        QTest::newRow("OBC and barcode lost")
            << statusReport(R"({"hasRfid": true, "hasRoute": true})") << "degraded"
            << "OBC lost,Barcode not operational"
            << "#0005";
        QTest::newRow("OBC lost") << statusReport(
                                         R"({"hasRfid": true, "hasRoute": true, "hasQr": true})")
                                  << "degraded"
                                  << "OBC lost"
                                  << "#0005";
        QTest::newRow("barcode lost")
            << statusReport(R"({"hasRfid": true, "hasRoute": true, "hasObu": true})") << "degraded"
            << "Barcode not operational"
            << "#0005";
        QTest::newRow("no route") << statusReport(
                                         R"({"hasRfid": true, "hasQr": true, "hasObu": true})")
                                  << "out-of-service"
                                  << "No route"
                                  << "#0006";
        QTest::newRow("service down") << QByteArray(R"({"service": false})") << "offline"
                                      << "BLM service down"
                                      << "#0002";
        QTest::newRow("service missing") << QByteArray("{}") << "offline"
                                         << "BLM service down"
                                         << "#0002";
        QTest::newRow("flags of the wrong type")
            << statusReport(R"({"hasRfid": "true", "init": 1})") << "offline"
            << "RFID is not operational"
            << "#0004";
    }

    void statusEvaluation()
    {
        QFETCH(QByteArray, report);
        QFETCH(QString, status);
        QFETCH(QString, reason);
        QFETCH(QString, code);

        MqttClient mqtt;
        Validator validator(mqtt, Base);
        QStringList order;
        connect(&validator, &Validator::statusChanged, this, [&] { order << "status"; });
        connect(&validator, &Validator::reasonChanged, this, [&] { order << "reason"; });
        LogCapture log;

        emit mqtt.received(report, (Base + "/status").toUtf8());
        QCOMPARE(validator.status(), status);
        QCOMPARE(validator.reason(), reason);
        QCOMPARE(validator.reasonCode(), code);
        QCOMPARE(order.first(), QString("status"));
        QVERIFY(log.contains("[Validator] Validator status is : " + status));

        // The same report again changes nothing.
        order.clear();
        QSignalSpy route(&validator, &Validator::routeChanged);
        QSignalSpy vehicle(&validator, &Validator::vehicleChanged);
        emit mqtt.received(report, (Base + "/status").toUtf8());
        QVERIFY(order.isEmpty());
        QCOMPARE(route.count(), 0);
        QCOMPARE(vehicle.count(), 0);
    }

    void serviceDownKeepsRouteButRefreshesReaders()
    {
        MqttClient mqtt;
        Validator validator(mqtt, Base);
        emit mqtt.received(statusReport(R"({"hasRfid": true, "hasRoute": true})"),
                           (Base + "/status").toUtf8());
        QCOMPARE(validator.route(), QString("X95"));
        QCOMPARE(validator.vehicle(), QString("bus-17"));

        emit mqtt.received(R"({"service": false, "obu": {"vehicleUuid": "other"},
                              "route": {"axisName": "other"},
                              "device": {"rfid": {"state": 4}, "barcode": {"enabled": false}}})",
                           (Base + "/status").toUtf8());
        QCOMPARE(validator.status(), QString("offline"));
        QCOMPARE(validator.reasonCode(), QString("#0002"));
        QCOMPARE(validator.route(), QString("X95"));
        QCOMPARE(validator.vehicle(), QString("bus-17"));
        QCOMPARE(validator.rfid()->state(), QString("Updating"));
        QVERIFY(!validator.barcode()->enabled());
    }

    void infoReport()
    {
        MqttClient mqtt;
        Validator validator(mqtt, Base);
        QSignalSpy version(&validator, &Validator::versionChanged);
        const QByteArray info = R"({"service": {"version": "3.4.1"}, "device": {
            "barcode": {"firmware": "B2", "model": "QR-1"},
            "rfid": {"firmware": "R7", "manufacturer": "ACME", "uid": "04AB"}}})";
        emit mqtt.received(info, (Base + "/info").toUtf8());
        emit mqtt.received(info, (Base + "/info").toUtf8());
        QCOMPARE(validator.version(), QString("3.4.1"));
        QCOMPARE(version.count(), 1);
        QCOMPARE(validator.barcode()->model(), QString("QR-1"));
        QCOMPARE(validator.rfid()->firmware(), QString("R7"));
    }

    void disconnectionIsOffline()
    {
        MqttClient mqtt;
        Validator validator(mqtt, Base);
        emit mqtt.disconnected();
        QCOMPARE(validator.status(), QString("offline"));
        QCOMPARE(validator.reason(), QString("MQTT Disconnected"));
        QCOMPARE(validator.reasonCode(), QString("#0001"));
    }

    void cardTypes_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("type");
        QTest::newRow("1") << QByteArray(R"({"uid": "04A1", "type": 1})") << "ISO14443-4A";
        QTest::newRow("256") << QByteArray(R"({"uid": "04A1", "type": 256})") << "MIFARE DESFire";
        QTest::newRow("512") << QByteArray(R"({"uid": "04A1", "type": 512})") << "EMV";
        QTest::newRow("32768") << QByteArray(R"({"uid": "04A1", "type": 32768})") << "Other";
        QTest::newRow("two bits") << QByteArray(R"({"uid": "04A1", "type": 3})") << "Unknown";
        QTest::newRow("1024") << QByteArray(R"({"uid": "04A1", "type": 1024})") << "Unknown";
        QTest::newRow("missing") << QByteArray(R"({"uid": "04A1"})") << "Unknown";
    }

    void cardTypes()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, type);
        MqttClient mqtt;
        Validator validator(mqtt, Base);
        QSignalSpy detected(&validator, &Validator::cardDetected);
        emit mqtt.received(payload, "velt/rfid/card/found");
        QCOMPARE(detected.count(), 1);
        QCOMPARE(detected.at(0).at(0).toString(), QString("04A1"));
        QCOMPARE(detected.at(0).at(1).toString(), type);
    }

    void cardEvents()
    {
        MqttClient mqtt;
        Validator validator(mqtt, Base);
        QSignalSpy removed(&validator, &Validator::cardRemoved);
        QSignalSpy retry(&validator, &Validator::cardRetry);
        QSignalSpy maintenance(&validator, &Validator::maintenanceBarcodeScanned);
        LogCapture log;

        emit mqtt.received("not json at all", "velt/rfid/card/removed");
        QCOMPARE(removed.count(), 1);
        emit mqtt.received("", (Base + "/rfid/retry").toUtf8());
        emit mqtt.received("[1, 2]", (Base + "/rfid/retry").toUtf8());
        QCOMPARE(retry.count(), 2);
        emit mqtt.received("not json at all", (Base + "/rfid/retry").toUtf8());
        QCOMPARE(retry.count(), 1 + 1);
        QCOMPARE(log.countStartingWith("[Validator] Failed to parse JSON message: "), 1);
        emit mqtt.received(R"({"type": "ethernet", "address": "10.0.0.2"})",
                           (Base + "/barcode/maintenance/scanned").toUtf8());
        QCOMPARE(maintenance.count(), 1);
        QCOMPARE(maintenance.at(0).at(0).toJsonObject().value("type").toString(),
                 QString("ethernet"));
        // Subscribed, but nothing to do.
        emit mqtt.received("{}", (Base + "/rfid/removed").toUtf8());
        QCOMPARE(removed.count(), 1);
    }

    void validationResults_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("card") << "/rfid/scanned";
        QTest::newRow("ticket") << "/barcode/scanned";
    }

    void validationResults()
    {
        QFETCH(QString, suffix);
        MqttClient mqtt;
        Validator validator(mqtt, Base);
        QVector<QVariantMap> results;
        connect(&validator, &Validator::ticketValidated, this,
                [&](const Transaction &transaction) { results << transaction.toMap(); });

        emit mqtt.received(R"({"transaction": {"result": false, "type": 5,
                               "denyReason": {"id": 204}, "fareProductName": "10 trips"}})",
                           (Base + suffix).toUtf8());
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].value("valid").toBool(), false);
        QCOMPARE(results[0].value("type").toInt(), 5);
        QCOMPARE(results[0].value("denyReasonId").toInt(), 204);
        QCOMPARE(results[0].value("fareProduct").toString(), QString("10 trips"));

        // Without a transaction object: an empty, invalid result.
        emit mqtt.received("{}", (Base + suffix).toUtf8());
        QCOMPARE(results.size(), 2);
        QCOMPARE(results[1].value("valid").toBool(), false);
    }

    void configuration_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<int>("passback");
        QTest::addColumn<bool>("qr");

        QTest::newRow("complete") << QByteArray(
                                         R"({"blm": {"obu_host": "10.0.0.1", "obu_port": "1883",
                             "obu_username": "obu", "obu_password": "p@ss:word"},
                             "validator": {"passbackTime": "120", "qr_passback": "true"}})")
                                  << QUrl("mqtt://obu:p%40ss:word@10.0.0.1:1883") << 120 << true;
        QTest::newRow("port as a number is no port")
            << QByteArray(R"({"blm": {"obu_host": "obc", "obu_port": 1883}})") << QUrl("mqtt://obc")
            << 0 << false;
        QTest::newRow("port 0") << QByteArray(R"({"blm": {"obu_host": "obc", "obu_port": "0"}})")
                                << QUrl("mqtt://obc") << 0 << false;
        QTest::newRow("port -5") << QByteArray(R"({"blm": {"obu_host": "obc", "obu_port": "-5"}})")
                                 << QUrl("mqtt://obc") << 0 << false;
        QTest::newRow("capital True is off")
            << QByteArray(R"({"validator": {"passbackTime": 60, "qr_passback": "True"}})")
            << QUrl("mqtt:") << 0 << false;
        QTest::newRow("nothing") << QByteArray("{}") << QUrl("mqtt:") << 0 << false;
    }

    void configuration()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QUrl, url);
        QFETCH(int, passback);
        QFETCH(bool, qr);

        MqttClient mqtt;
        Validator validator(mqtt, Base);
        QSignalSpy changed(&validator, &Validator::configChanged);
        LogCapture log;
        emit mqtt.received(payload, (Base + "/config").toUtf8());
        QCOMPARE(validator.config()->obuUrl(), url);
        QCOMPARE(validator.config()->passbackSecs(), passback);
        QCOMPARE(validator.config()->passbackQrEnabled(), qr);
        QCOMPARE(changed.count(), 1);
        QVERIFY(log.contains("[Validator] Config received : "));
        QVERIFY(
            log.contains("[Validator] Passback Time   : " + QString::number(passback) + " sec(s)"));
        // Never the password.
        QVERIFY(!log.lines().join('\n').contains("word"));

        emit mqtt.received(payload, (Base + "/config").toUtf8());
        QCOMPARE(changed.count(), 2); // every report
    }

    void badInput_data()
    {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("logged");

        const QStringList topics = {Base + "/info",
                                    Base + "/status",
                                    Base + "/config",
                                    Base + "/rfid/scanned",
                                    Base + "/barcode/scanned",
                                    Base + "/barcode/maintenance/scanned",
                                    "velt/rfid/card/found"};
        for (const QString &topic : topics) {
            QTest::addRow("%s garbage", qPrintable(topic))
                << topic << QByteArray("{\"a\": ") << true;
            QTest::addRow("%s binary", qPrintable(topic))
                << topic << QByteArray("\x00\xff\xfe", 3) << true;
            QTest::addRow("%s array", qPrintable(topic)) << topic << QByteArray("[1, {}]") << false;
            // The toolkit's parser would keep memory of this one for good.
            QTest::addRow("%s duplicate key", qPrintable(topic))
                << topic << QByteArray(R"({"b": 1, "a": {"f": "R"}, "a": {}})") << true;
            QTest::addRow("%s wrong types", qPrintable(topic))
                << topic << QByteArray(R"({"service": "yes", "device": [], "state": 7, "blm": "x",
                                 "transaction": 3, "uid": 5, "type": "card"})")
                << false;
        }
    }

    void badInput()
    {
        QFETCH(QString, topic);
        QFETCH(QByteArray, payload);
        QFETCH(bool, logged);

        MqttClient mqtt;
        Validator validator(mqtt, Base);
        emit mqtt.received(statusReport(R"({"hasRfid": true, "hasRoute": true, "hasQr": true,
                                             "hasObu": true})"),
                           (Base + "/status").toUtf8());
        QCOMPARE(validator.status(), QString("online"));

        LogCapture log;
        emit mqtt.received(payload, topic.toUtf8());
        QCOMPARE(log.countStartingWith("[Validator] Failed to parse JSON message: "),
                 logged ? 1 : 0);
        if (logged)
            QCOMPARE(validator.status(), QString("online"));
    }

    // Only a key named twice in the same object is refused; everything a service may send
    // otherwise goes through.
    void duplicateKeys_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("duplicate");

        QTest::newRow("same key in sibling objects")
            << QByteArray(R"({"a": {"x": 1}, "b": {"x": 2}, "c": [{"x": 1}, {"x": 2}]})") << false;
        QTest::newRow("key repeated as a value")
            << QByteArray(R"({"a": "a", "b": ["a", "a"], "c": {"a": "b"}})") << false;
        QTest::newRow("braces and quotes inside strings")
            << QByteArray("{\"a\": \"}{\\\"a\\\": \", \"b\": \"\\\\\", \"c\": \"[\\\"a\\\"]\"}")
            << false;
        QTest::newRow("top level") << QByteArray(R"({"a": 1, "a": 2})") << true;
        QTest::newRow("nested, inside an array")
            << QByteArray(R"([{"x": {"a": [], "b": 1, "a": {}}}])") << true;
        QTest::newRow("the same key escaped") << QByteArray("{\"a\": 1, \"\\u0061\": 2}") << true;
        QTest::newRow("after a string with an escaped quote")
            << QByteArray("{\"k\\\"\": 1, \"k\": 2, \"k\\\"\": 3}") << true;
        // The parser stops at the fault and reports it.
        QTest::newRow("malformed before the repeat")
            << QByteArray(R"({"a": 1 "b" ] "a": 2})") << false;
    }

    void duplicateKeys()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, duplicate);
        QCOMPARE(json::hasDuplicateKey(payload), duplicate);
        QString error;
        const QJsonDocument document = json::parse(payload, &error);
        QCOMPARE(error == "duplicate key", duplicate);
        if (!duplicate)
            QCOMPARE(document, QJsonDocument::fromJson(payload));
    }

    void otherManagersMessagesAreIgnored()
    {
        MqttClient mqtt;
        Validator validator(mqtt, Base);
        QSignalSpy status(&validator, &Validator::statusChanged);
        LogCapture log;
        emit mqtt.received("garbage", "velt/board/status");
        emit mqtt.received(R"({"service": false})", "velt/board/status");
        emit mqtt.received(R"({"service": false})", "other/velt/blm/status");
        QCOMPARE(status.count(), 0);
        QVERIFY(log.lines().isEmpty());
    }

    // A request still on its way counts: a reader switched on and straight off again (a
    // pop-up opened and closed before the service answered) is switched off.
    void readerRequestsBeforeTheServiceAnswers_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("offReport");
        QTest::addColumn<QByteArray>("onReport");
        QTest::newRow("barcode") << "barcode" << QByteArray(R"({"barcode": {"enabled": false}})")
                                 << QByteArray(R"({"barcode": {"enabled": true}})");
        QTest::newRow("rfid") << "rfid" << QByteArray(R"({"rfid": {"state": 1}})")
                              << QByteArray(R"({"rfid": {"state": 2}})");
    }

    void readerRequestsBeforeTheServiceAnswers()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, offReport);
        QFETCH(QByteArray, onReport);

        BrokerClient remote;
        QVERIFY(remote.open());
        QVERIFY(remote.connectClient());
        Validator validator(remote.mqtt, Base);
        const auto report = [&](const QByteArray &device) {
            emit remote.mqtt.received(R"({"service": true, "device": )" + device + "}",
                                      (Base + "/status").toUtf8());
        };
        const auto on = [&] {
            if (reader == "barcode")
                validator.enableBarcode();
            else
                validator.enableRfid();
        };
        const auto off = [&] {
            if (reader == "barcode")
                validator.disableBarcode();
            else
                validator.disableRfid();
        };
        const auto requests = [&] {
            QList<MqttObserver::Message> published;
            if (!remote.drain(published))
                return QStringList{"no marker"};
            QStringList topics;
            for (const auto &message : published)
                topics << message.topic.mid(message.topic.lastIndexOf('/') + 1);
            return topics;
        };

        report(offReport);
        on();
        off();
        QCOMPARE(requests(), QStringList({"enable", "disable"}));
        // A report from before the requests changes nothing; the one after them settles them.
        report(offReport);
        off();
        QCOMPARE(requests(), QStringList());
        report(onReport);
        on();
        QCOMPARE(requests(), QStringList());
        off();
        on();
        QCOMPARE(requests(), QStringList({"disable", "enable"}));
        report(onReport);
        on();
        QCOMPARE(requests(), QStringList());
    }

    void requests()
    {
        MosquittoBroker broker;
        QVERIFY(broker.start());
        MqttObserver observer;
        QVERIFY(observer.connectTo(broker.host(), broker.port()));
        MqttClient mqtt;
        mqtt.setHostname(broker.host());
        mqtt.setPort(broker.port());
        QSignalSpy connected(&mqtt, &MqttClient::connected);
        mqtt.connect();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
        Validator validator(mqtt, Base);

        // Readers off (as reported): enabling asks, disabling does not.
        validator.disableRfid();
        validator.disableBarcode();
        validator.enableRfid();
        validator.enableBarcode();
        // Readers on: the opposite.
        emit mqtt.received(R"({"service": false, "device": {"rfid": {"state": 2},
                                                           "barcode": {"enabled": true}}})",
                           (Base + "/status").toUtf8());
        validator.enableRfid();
        validator.enableBarcode();
        validator.disableRfid();
        validator.disableBarcode();

        validator.refreshConfig();
        validator.config()->setObuUrl(QUrl("mqtt://obu:s%40cret@10.0.0.1"));
        validator.config()->setPassbackSecs(90);
        validator.config()->setPassbackQrEnabled(true);
        validator.saveConfig();

        QTRY_COMPARE_WITH_TIMEOUT(observer.messages(Base + "/config/set").size(), 1, 10000);
        QCOMPARE(observer.messages("velt/rfid/enable").size(), 1);
        QCOMPARE(objectOf(observer.messages("velt/rfid/enable").first().payload),
                 QJsonObject({{"autoread", true}}));
        QCOMPARE(observer.messages("velt/barcode/enable").size(), 1);
        QCOMPARE(observer.messages("velt/barcode/enable").first().payload, QByteArray());
        QCOMPARE(observer.messages("velt/rfid/disable").size(), 1);
        QCOMPARE(observer.messages("velt/rfid/disable").first().payload, QByteArray());
        QCOMPARE(observer.messages("velt/barcode/disable").size(), 1);
        QCOMPARE(observer.messages(Base + "/config/get").first().payload, QByteArray("{ }"));

        const QJsonObject saved = objectOf(observer.messages(Base + "/config/set").first().payload);
        const QJsonObject expected = {
            {"blm", QJsonObject{{"obu_host", "10.0.0.1"},
                                {"obu_port", -1},
                                {"obu_username", "obu"},
                                {"obu_password", "s@cret"}}},
            {"validator", QJsonObject{{"passbackTime", 90}, {"qr_passback", true}}}};
        QCOMPARE(saved, expected);
        // Saving does not change the model.
        QCOMPARE(validator.config()->passbackSecs(), 90);
    }
};

QTEST_GUILESS_MAIN(ValidatorTest)
#include "tst_validator.moc"
