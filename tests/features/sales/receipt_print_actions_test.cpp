/*
 * Runs the print and share actions as a screen would, with fakes for printing, sharing and stored
 * preferences and real local sockets for network printers. The fixture hands its own objects to
 * the actions through services; a test adjusts them, starts an action and waits for its callback
 * before it looks at the recorded jobs or the notice on screen. That order matters because an
 * action can finish later than the call that starts it. The tests without the fixture check the
 * helpers for error texts, printer ids, file names and the share position.
 */
#include "features/sales/receipt/receipt_print_actions.h"

#include "core/printing/printer_transports.h"
#include "core/state/clock.h"
#include "core/state/scheduler.h"
#include "core/widgets/app_snack_bar.h"
#include "features/sales/receipt/receipt_esc_pos_builder.h"
#include "support/fake_platform.h"
#include "support/fake_printing.h"
#include "support/sample_receipt.h"
#include "support/toast_text.h"
#include "support/wait.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

class PrintActionsTest : public ::testing::Test {
protected:
    PrintActionsTest() {
        // The share test depends on this size, since it expects the anchor to be 400 x 300.
        window.resize(400, 300);
        window.show();
        services.printing = &printing;
        services.share = &share;
        services.preferences = &prefs;
        services.transports = &transports;
    }

    // Turns the callback into a return value by waiting until it has run. If it never comes, the
    // test fails here and the caller gets a default result instead of reading an absent one.
    // Passing nullopt leaves the settings to the stored preferences.
    ReceiptPrintResult print(const std::optional<PrinterSettings>& settings) {
        std::optional<ReceiptPrintResult> result;
        printReceiptWithSelectedPrinterOrNotify(
            &window, receipt, settings, [&](ReceiptPrintResult r) { result = r; }, services);
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(ReceiptPrintResult{});
    }

    // The id decides what happens next: with the system-printer: prefix it names an installed
    // printer, while another form such as 1155:22336 is refused with a notice.
    static PrinterSettings usbSettings(const QString& id, PrinterPaperSize paper = PrinterPaperSize::mm58) {
        PrinterSettings settings;
        settings.connectionType = PrinterConnectionType::usb;
        settings.usbDeviceId = id;
        settings.paperSize = paper;
        return settings;
    }

    FakePlatform platform;
    QWidget window;
    FakePrintingService printing;
    FakeShareService share;
    FakePreferenceStore prefs;
    PrinterTransports transports{Scheduler::system(), Clock::system()};
    // Points at the members above, so it is declared after them and destroyed before them. A test
    // may set one of its pointers to null to act out a missing facility.
    ReceiptPrintServices services;
    ReceiptData receipt = sampleReceipt();
};

TEST_F(PrintActionsTest, InstalledPrinterGetsTheReceiptAsOneRollPage) {
    // The 58 mm setting gives a page 57 mm wide, 57 * 72 / 25.4 = 161.5748 points; the 80 mm
    // setting gives 80 * 72 / 25.4 = 226.7717.
    const struct {
        PrinterPaperSize paper;
        double width;
    } cases[] = {{PrinterPaperSize::mm58, 161.5748}, {PrinterPaperSize::mm80, 226.7717}};
    for (const auto& c : cases) {
        // The fake keeps jobs from the previous round, and the check below wants exactly one.
        printing.jobs.clear();
        PrinterSettings settings = usbSettings(systemUsbPrinterId("ipp://localhost/printers/TM"), c.paper);
        settings.usbDeviceName = QStringLiteral("Counter TM");
        EXPECT_TRUE(print(settings).success);
        ASSERT_EQ(printing.jobs.size(), 1);
        const auto& job = printing.jobs[0];
        EXPECT_EQ(job.printerUrl, "ipp://localhost/printers/TM");
        EXPECT_EQ(job.printerName, "Counter TM");
        EXPECT_EQ(job.jobName, "Corner Cafe receipt");
        EXPECT_DOUBLE_EQ(job.pageWidth, c.width);
        EXPECT_GT(job.pageHeight, 200);
        EXPECT_TRUE(job.pdf.startsWith("%PDF"));
        EXPECT_EQ(toastText(), "Receipt sent to printer");
    }
}

TEST_F(PrintActionsTest, FailuresBecomeOneNoticeAndAFalseResult) {
    // The first two rows fail because of the id: no prefix, or a prefix with no printer behind it.
    // The others have a usable id and fail in the fake, which refuses the job or reports a call
    // error. The notice puts the error code in brackets and fills an absent message with the words
    // No message.
    const struct {
        const char* name;
        PrinterSettings settings;
        std::function<void(FakePrintingService&)> arrange;
        QString notice;
        AppSnackKind kind;
    } cases[] = {
        {"SerialDevice",
         usbSettings("1155:22336"),
         {},
         "Print failed: Select an installed USB printer for this device.",
         AppSnackKind::error},
        {"MarkerOnly",
         usbSettings("system-printer:"),
         {},
         "Print failed: USB printer is not selected.",
         AppSnackKind::error},
        {"Rejected", usbSettings("system-printer:tm"), [](auto& p) { p.acceptJobs = false; },
         "Print failed: The selected printer rejected the print job.", AppSnackKind::error},
        {"CodeWithoutMessage", usbSettings("system-printer:tm"),
         [](auto& p) { p.callError = PlatformCallError("E42", std::nullopt); },
         "Print failed (E42): No message", AppSnackKind::error},
        {"CodeAndMessage", usbSettings("system-printer:tm"),
         [](auto& p) { p.callError = PlatformCallError("E7", QStringLiteral("Paper out")); },
         "Print failed (E7): Paper out", AppSnackKind::error},
    };
    for (const auto& c : cases) {
        FakePrintingService fresh;
        // The rows share one fake, so the failure arranged by the row before is undone first.
        printing.callError.reset();
        printing.acceptJobs = true;
        // Rows whose settings already cause the failure have nothing to arrange, and calling an
        // empty std::function would throw.
        if (c.arrange) c.arrange(printing);
        EXPECT_FALSE(print(c.settings).success) << c.name;
        EXPECT_EQ(toastText(), c.notice) << c.name;
        ASSERT_TRUE(AppSnackBar::current());
        EXPECT_EQ(AppSnackBar::current()->kind(), c.kind) << c.name;
    }
}

// A network printer that does not take the connection: the user is told
// why, with the socket's own words.
TEST_F(PrintActionsTest, ANetworkPrinterThatDoesNotAnswerSaysWhy) {
    // Listening on port 0 lets the system pick a free port. Closing the server again leaves a port
    // where nobody listens, so the connection is refused instead of running into a timeout.
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    transports.setNetworkPort(gone.serverPort());
    gone.close();
    // Only the address is filled in, so the test relies on the network being the default
    // connection type.
    PrinterSettings settings;
    settings.networkIpAddress = QStringLiteral("127.0.0.1");
    EXPECT_FALSE(print(settings).success);
    EXPECT_EQ(toastText(), "Print failed: Connection refused");
    ASSERT_TRUE(AppSnackBar::current());
    EXPECT_EQ(AppSnackBar::current()->kind(), AppSnackKind::error);
}

TEST_F(PrintActionsTest, MissingPrintingFacilityAsksForARestart) {
    services.printing = nullptr; // nothing registered
    EXPECT_FALSE(print(usbSettings("system-printer:tm")).success);
    EXPECT_EQ(toastText(), "Printer plugin is not ready. Fully stop app and run again.");
    // A missing facility is shown as a warning, while the failed prints above are errors.
    EXPECT_EQ(AppSnackBar::current()->kind(), AppSnackKind::warning);
}

TEST_F(PrintActionsTest, NetworkPrinterGetsExactlyTheBuildersBytes) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    transports.setNetworkPort(server.serverPort());
    QByteArray received;
    // The bytes may arrive in several pieces, so each is appended. The inner lambda copies peer
    // because the outer lambda's local variable is gone by the time data comes.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&received, peer] { received += peer->readAll(); });
    });
    // Saved settings are read from the store when none are given.
    prefs.setString(QStringLiteral("quorvane_printer_network_ip"), QStringLiteral("127.0.0.1"));
    // Paper size and template must match the ones the expected bytes are built with below; a wrong
    // key would leave the defaults in place and the bytes could differ.
    prefs.setString(QStringLiteral("quorvane_printer_paper_size"), QStringLiteral("80"));
    prefs.setString(QStringLiteral("quorvane_receipt_template"), QStringLiteral("minimal"));
    EXPECT_TRUE(print(std::nullopt).success);
    const QByteArray expected = buildReceiptEscPosBytes(receipt, receipt.business.logo,
                                                        PrinterPaperSize::mm80, ReceiptTemplate::minimal);
    // Success can be reported before the server side has read everything, so the comparison waits
    // for the full length.
    ASSERT_TRUE(waitUntil([&] { return received.size() >= expected.size(); }));
    EXPECT_EQ(received, expected);
    EXPECT_EQ(toastText(), "Receipt sent to printer");
}

TEST_F(PrintActionsTest, ClosedScreenGetsNoNoticeButThePrintStands) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    transports.setNetworkPort(server.serverPort());
    QByteArray received;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&received, peer] { received += peer->readAll(); });
    });
    PrinterSettings settings;
    settings.networkIpAddress = QStringLiteral("127.0.0.1");
    auto* screen = new QWidget(&window);
    // Serves as a marker: if the finished print put up a notice of its own, toastText would no
    // longer read "before".
    AppSnackBar::show(&window, QStringLiteral("before"), std::nullopt, AppSnackKind::info);
    std::optional<ReceiptPrintResult> result;
    printReceiptWithSelectedPrinterOrNotify(
        screen, receipt, settings, [&](ReceiptPrintResult r) { result = r; }, services);
    // The screen goes after the print has started but before the result is awaited. The callback
    // still has to come and report success, since the bytes reach the printer regardless.
    delete screen;
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->success);
    EXPECT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(toastText(), "before");
}

TEST(ShortPrintError, CutsAfterThreeHundredCharactersWithoutSplittingACharacter) {
    // The dots come on top of the limit: 300 letters pass unchanged, and 301 become 300 letters
    // plus three dots.
    EXPECT_EQ(shortPrintError(QString(300, u'a')), QString(300, u'a'));
    EXPECT_EQ(shortPrintError(QString(301, u'a')), QString(300, u'a') + "...");
    // An emoji across the cut is dropped whole, not halved.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The emoji takes two UTF-16 units, the 300th and 301st, so a cut after 300 would keep only
    // its first half. The cut moves back to 299.
    const QString cut = shortPrintError(QString(299, u'a') + emoji + "tail");
    EXPECT_EQ(cut, QString(299, u'a') + "...");
}

TEST(SystemPrinterId, PrefixMarksAnInstalledPrinter) {
    EXPECT_EQ(systemUsbPrinterId("ipp://x/p"), "system-printer:ipp://x/p");
    EXPECT_EQ(systemUsbPrinterUrl(QStringLiteral("system-printer:ipp://x/p")), QStringLiteral("ipp://x/p"));
    // An empty address and no address are separate answers: the bare prefix gives an empty one, an
    // id without the prefix gives none. The failure table above expects a different notice for
    // each.
    EXPECT_EQ(systemUsbPrinterUrl(QStringLiteral("system-printer:")), QString());
    EXPECT_FALSE(systemUsbPrinterUrl(QStringLiteral("1155:22336")));
    EXPECT_FALSE(isSystemUsbPrinterId(std::nullopt));
    // The prefix is compared with its case.
    EXPECT_FALSE(isSystemUsbPrinterId(QStringLiteral("System-printer:x")));
}

TEST(ShareFileName, KeepsOnlySafeCharactersAndNoParentSteps) {
    // The results fit three steps: other characters become underscores, runs of dots shrink to
    // one, and a leading dot is dropped. So ../../etc/passwd goes through .._.._etc_passwd and
    // ._._etc_passwd to _._etc_passwd. When nothing is left, as with two dots alone, the name is
    // receipt.pdf.
    const std::pair<QString, QString> cases[] = {
        {"receipt_QV-T1-00025.pdf", "receipt_QV-T1-00025.pdf"},
        {"../../etc/passwd", "_._etc_passwd"},
        {"reçu 12/3.pdf", "re_u_12_3.pdf"},
        {"a....pdf", "a.pdf"},
        {"", "receipt.pdf"},
        {"..", "receipt.pdf"},
        {".hidden.pdf", "hidden.pdf"},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(safeShareFileName(given), expected) << given.toStdString();
}

TEST_F(PrintActionsTest, ShareAlwaysUsesTheWideRollAndTheDialogTheSavedWidth) {
    // Saving 58 tells the two paths apart: sharing has to ignore it and use 226.77 points, while
    // printing the PDF has to follow it with 161.5748.
    prefs.setString(QStringLiteral("quorvane_printer_paper_size"), QStringLiteral("58"));
    bool shared = false;
    shareReceiptPdfOrNotify(
        &window, "../receipt 25.pdf", receipt, "Receipt", [&] { shared = true; }, services);
    EXPECT_FALSE(shared) << "the PDF is built off the UI thread";
    ASSERT_TRUE(waitUntil([&] { return shared; }));
    ASSERT_EQ(share.shared.size(), 1);
    EXPECT_EQ(share.shared[0].fileName, "_receipt_25.pdf");
    EXPECT_EQ(share.shared[0].mimeType, "application/pdf");
    EXPECT_EQ(share.shared[0].subject, "Receipt");
    EXPECT_TRUE(share.shared[0].bytes.contains("/MediaBox [0 0 226.77"))
        << share.shared[0].bytes.left(600).toStdString();
    EXPECT_EQ(share.shared[0].anchor, QRectF(0, 0, 400, 300));

    bool printed = false;
    printReceiptPdfOrNotify(
        &window, receipt, [&] { printed = true; }, services);
    EXPECT_FALSE(printed);
    ASSERT_TRUE(waitUntil([&] { return printed; }));
    ASSERT_EQ(printing.jobs.size(), 1);
    EXPECT_EQ(printing.jobs[0].jobName, "Document");
    EXPECT_DOUBLE_EQ(printing.jobs[0].pageWidth, 161.5748);
}

TEST_F(PrintActionsTest, MissingShareFacilityWarns) {
    services.share = nullptr;
    // The callback has to come even though nothing can be shared, so a caller waiting for it is
    // not left hanging.
    bool done = false;
    shareReceiptPdfOrNotify(
        &window, "r.pdf", receipt, "Receipt", [&] { done = true; }, services);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(toastText(), "PDF sharing is not ready. Fully stop app and run again.");
}

TEST_F(PrintActionsTest, APageClosedWhileItsPdfIsBuiltSharesAndPrintsNothing) {
    // Counts both actions, because each has to call back although its page is gone. Only after
    // both have done so do the empty lists below prove anything.
    int done = 0;
    auto page = std::make_unique<QWidget>();
    shareReceiptPdfOrNotify(
        page.get(), "r.pdf", receipt, "Receipt", [&] { ++done; }, services);
    printReceiptPdfOrNotify(
        page.get(), receipt, [&] { ++done; }, services);
    page.reset();
    ASSERT_TRUE(waitUntil([&] { return done == 2; }));
    EXPECT_TRUE(share.shared.isEmpty());
    EXPECT_TRUE(printing.jobs.isEmpty());
}

TEST(SharePositionOrigin, FallsBackFromTheWidgetToTheWindow) {
    QWidget window;
    window.resize(500, 400);
    auto* button = new QWidget(&window);
    button->setGeometry(20, 30, 100, 40);
    // One pixel wide, which is too thin to serve as the origin, so the whole window is used
    // instead.
    auto* sliver = new QWidget(&window);
    sliver->setGeometry(0, 0, 1, 40);
    window.show();
    // The origin is in window coordinates, so the button's place within its parent window shows up
    // unchanged.
    EXPECT_EQ(sharePositionOrigin(button), QRectF(20, 30, 100, 40));
    EXPECT_EQ(sharePositionOrigin(sliver), QRectF(0, 0, 500, 400));
    // Without a widget there is no window to fall back on either, and the result is a 1 x 1
    // rectangle rather than an empty one.
    EXPECT_EQ(sharePositionOrigin(nullptr), QRectF(0, 0, 1, 1));
}

} // namespace
} // namespace quorvane::test
