/*
 * Tests the invoice payment dialog TfrmVKZahlung and the PaymentControl behind it, on a practice
 * database that init builds and cleanup tears down around every test function and data row. Each
 * test inserts one invoice through invoice(), which also makes that row current in
 * dmData().tbRechnungen. Because of that, the dialog's prepare() or a PaymentControl built on that
 * table acts on the new row. Results are read back from the table with stored(), or from the
 * dialog's widgets, the printed forms and the dialogs shown. Amounts are stored scaled: 800000
 * shows as 80,00 €, so one unit is a ten-thousandth.
 */
#include "InvoiceFixture.h"
#include "invoicing/PaymentControl.h"
#include "invoicing/TfrmVKZahlung.h"
#include "practice/InvoiceStatus.h"
#include "practice/TVKRechnung.h"
#include "util/Dates.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestPayment : public QObject {
    Q_OBJECT
    InvoiceFixture f;
    // Counts calls of PaymentControl::playSignal in the tests that install a counting lambda; init
    // sets it back to zero.
    int signals_ = 0;

    // An invoice row made current in the data module's table.
    static qint64 invoice(int status, const QString &extraColumns = QString(), const QString &extraValues = QString())
    {
        // Number, dates and amount are fixed. %1 and %2 let a caller append columns and their SQL
        // literals, each list starting with a comma: ", DatumM2" and ", '2024-04-01'" extend both
        // lists by one entry. The bound :S ends up just before %2, so the status stays in step
        // with the Status column. Extra values are pasted as SQL text and need their own quotes.
        DbQuery q(dmData().DataBase,
                  QStringLiteral("INSERT INTO rechnungen (Rechnungsnummer, Datum, Rechnungsbetrag, ZahlbarBis, Status%1) "
                                 "VALUES ('RE-0042', '2024-03-01', 800000, '2024-03-15', :S%2)")
                      .arg(extraColumns, extraValues));
        q.bind(QStringLiteral("S"), status);
        q.exec();
        // The new id is read straight after the insert. The table is then refreshed so it sees the
        // row, and locateId makes it current; -1 comes back if the row can't be found.
        const qint64 id = dmData().DataBase.lastInsertId();
        DbDataset *t = dmData().tbRechnungen;
        t->refresh();
        return t->locateId(id) ? id : -1;
    }

    // Reads one invoice column as text, so dates compare as ISO strings such as 2024-04-01 and a
    // NULL column gives an empty string.
    static QString stored(qint64 id, const QString &column) { return InvoiceFixture::column(id, column).toString(); }
    // Today's date in the ISO form the stored date columns read back as.
    static QString today() { return QDate::currentDate().toString(Qt::ISODate); }

    // Saves a screenshot only when the grab environment variable names a folder; otherwise the
    // widget is not even shown. The widget is shown and pending events processed first, so the
    // picture has its final layout.
    void grab(QWidget &w, const QString &name)
    {
        const QString folder = qEnvironmentVariable("VELTANA_GRAB");
        if (folder.isEmpty())
            return;
        w.show();
        QCoreApplication::processEvents();
        w.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

private Q_SLOTS:
    // Runs before every test function and every data row; the signal counter is cleared so a count
    // from an earlier test can't leak in.
    void init()
    {
        QVERIFY(f.setUpPractice());
        signals_ = 0;
    }
    void cleanup() { f.tearDownPractice(); }

    // Rows: status chosen in the dialog, stored second-reminder date before, a flag, and the
    // expected date after. Only level 2 with an empty date gets today's date; an existing date is
    // kept, and statuses 0 and 4 fill nothing.
    void reminderDateOnClick_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("m2Before");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QString>("m2After");
        QTest::newRow("level 2 empty") << 2 << "" << true << today();
        QTest::newRow("level 2 kept") << 2 << "2024-04-01" << false << "2024-04-01";
        QTest::newRow("open fills nothing") << 0 << "" << false << "";
        QTest::newRow("court order fills nothing") << 4 << "" << false << "";
    }
    void reminderDateOnClick()
    {
        QFETCH(int, status);
        QFETCH(QString, m2Before);
        QFETCH(bool, filled);
        QFETCH(QString, m2After);
        // The invoice starts as open (status 0); only the row with an existing date adds DatumM2
        // with a quoted ISO literal.
        const qint64 id = m2Before.isEmpty() ? invoice(0) : invoice(0, QStringLiteral(", DatumM2"), QStringLiteral(", '") + m2Before + QLatin1Char('\''));
        TfrmVKZahlung w;
        w.prepare();
        w.chooseStatus(status);
        // After the click only the level-2 field may change, and the first-reminder field must
        // stay empty.
        QTest::mouseClick(w.eDatumM3, Qt::LeftButton); // any of the three fields
        // For rows with an empty expected date, QDate::fromString gives an invalid date, so the
        // field is compared with DateText of no date.
        QCOMPARE(w.eDatumM2->text(), DateText(QDate::fromString(m2After, Qt::ISODate)));
        QCOMPARE(w.eDatumM1->text(), QString());
        // pressOk writes the dialog's choice, so the stored date and status can then be checked in
        // the table.
        w.pressOk();
        QCOMPARE(stored(id, "DatumM2"), m2After);
        QCOMPARE(stored(id, "Status").toInt(), status);
        Q_UNUSED(filled);
    }

    // Checks the dialog's fixed contents and which groups each status shows; the invoice carries a
    // stored partial amount of 400000, that is 40,00.
    void statusChoiceShowsGroups()
    {
        invoice(0, QStringLiteral(", Zahlungbetrag"), QStringLiteral(", 400000"));
        TfrmVKZahlung w;
        w.prepare();
        // Ten status entries: index 7 carries the cash-paid text, and index 9 has "9" as its item
        // data.
        QCOMPARE(w.cbStatus->count(), 10);
        QCOMPARE(w.cbStatus->itemText(7), QStringLiteral("Bar bezahlt"));
        QCOMPARE(w.cbStatus->itemData(9).toString(), QStringLiteral("9"));
        QCOMPARE(w.lbRechnungsnummer->text(), QStringLiteral("RE-0042"));
        // 800000 in the table shows as 80,00 €, and the due date 2024-03-15 shows in German form.
        QCOMPARE(w.lbBetrag->text(), QStringLiteral("80,00 €"));
        QCOMPARE(w.lbFaellig->text(), QStringLiteral("15.03.2024"));
        // At status 0 the reminder group is disabled and the partial-amount field hidden.
        QVERIFY(!w.gbMahnung->isEnabled());
        QVERIFY(w.eTeilzahlung->isHidden());
        // Status 5 shows the partial-amount field and its label, filled from the stored 400000 as
        // 40,00. Status 3 then enables the reminder group, and status 6 hides the field again and
        // disables the group.
        w.chooseStatus(5);
        QVERIFY(!w.eTeilzahlung->isHidden());
        QVERIFY(!w.lbTeilzahlung->isHidden());
        QCOMPARE(w.eTeilzahlung->text(), QStringLiteral("40,00"));
        w.chooseStatus(3);
        QVERIFY(w.gbMahnung->isEnabled());
        w.chooseStatus(6);
        QVERIFY(w.eTeilzahlung->isHidden());
        QVERIFY(!w.gbMahnung->isEnabled());
        grab(w, QStringLiteral("payment"));
        w.pressOk();
        // the stored partial amount stays
        QCOMPARE(w.control().partialAmount(), Money::fromDouble(40.0));
    }

    // An invoice at level 2 with both reminder dates is set back to open: accept returns true,
    // plays the signal once and stores status 0, while DatumM1 and DatumM2 keep their values.
    void backFromReminderKeepsDates()
    {
        const qint64 id = invoice(2, QStringLiteral(", DatumM1, DatumM2"), QStringLiteral(", '2024-04-01', '2024-05-01'"));
        // PaymentControl works on the table's current row, which invoice() has just located.
        PaymentControl c(*dmData().tbRechnungen);
        c.playSignal = [this] { ++signals_; };
        c.open();
        c.setStatus(InvoiceStatus::Open);
        QVERIFY(c.accept());
        QCOMPARE(signals_, 1);
        QCOMPARE(stored(id, "Status").toInt(), 0);
        QCOMPARE(stored(id, "DatumM1"), QStringLiteral("2024-04-01"));
        QCOMPARE(stored(id, "DatumM2"), QStringLiteral("2024-05-01"));
    }

    // accept without a change returns false and plays no signal. Setting a status puts the table
    // into editing, and discard ends that without writing, so the stored status stays 0.
    void okWithoutChangeAndCancel()
    {
        const qint64 id = invoice(0);
        PaymentControl c(*dmData().tbRechnungen);
        c.playSignal = [this] { ++signals_; };
        c.open();
        QVERIFY(!c.accept());
        QCOMPARE(signals_, 0);
        c.setStatus(6);
        QVERIFY(dmData().tbRechnungen->isEditing());
        c.discard();
        QVERIFY(!dmData().tbRechnungen->isEditing());
        QCOMPARE(stored(id, "Status").toInt(), 0);
    }

    // Rows: reminder level, form name expected in the print list, and the level's amount with fee.
    // The fee is 0 for level 1 and 10,00 for level 3, so 80,00 € + 10,00 gives 90,00 €.
    void printReminder_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("amountWithFee");
        QTest::newRow("level 1, fee 0") << 1 << "Mahnung 1" << "80,00 €";
        QTest::newRow("level 3, fee 10") << 3 << "Mahnung 3" << "90,00 €";
    }
    void printReminder()
    {
        QFETCH(int, level);
        QFETCH(QString, form);
        QFETCH(QString, amountWithFee);
        // Fees and the payment term are set on the practice before the dialog opens; a term of 7
        // days makes the expected reminder payment date today plus 7.
        Praxis().MahngebuehrM1 = Money();
        Praxis().MahngebuehrM3 = Money::fromDouble(10.0);
        Praxis().MZahlungszielTage = 7;
        const qint64 id = invoice(0);
        TfrmVKZahlung w;
        w.prepare();
        w.chooseStatus(level);
        // The print list holds one entry made of id, colon and form name, such as "<id>:Mahnung
        // 3".
        QTest::mouseClick(w.btMahnungDrucken, Qt::LeftButton);
        QCOMPARE(f.printed, QStringList{QString::number(id) + QLatin1Char(':') + form});
        // saved before printing, so the reminder prints what the invoice keeps
        QCOMPARE(stored(id, QStringLiteral("DatumM%1").arg(level)), today());
        QCOMPARE(stored(id, "Status").toInt(), level);
        // Rechnung() is filled anew for the id, so its fields reflect the stored row: the amount
        // with fee and the payment date of the printed level.
        QVERIFY(Rechnung().Fill(id));
        QCOMPARE(Rechnung().FieldValue(QStringLiteral("RechnungsbetragM%1").arg(level)), amountWithFee);
        QCOMPARE(Rechnung().FieldValue(QStringLiteral("DatumM%1Zahlung").arg(level)),
                 DateText(QDate::currentDate().addDays(7)));
    }

    // Status 4 prints "Mahnung 4"; after switching to 6, printReminder returns false and the print
    // list stays at one entry. discard drops the pending status change.
    void printReminderOnlyForReminderLevels()
    {
        const qint64 id = invoice(4);
        PaymentControl c(*dmData().tbRechnungen);
        QVERIFY(c.printReminder()); // court order: "Mahnung 4", no date to fill
        QCOMPARE(f.printed, QStringList{QString::number(id) + QStringLiteral(":Mahnung 4")});
        c.setStatus(6);
        QVERIFY(!c.printReminder());
        QCOMPARE(f.printed.size(), 1);
        c.discard();
    }

    // Status 9 only informs: the status, reminder and payment groups and the help button are
    // hidden, and a label shows the date from ZahlungDatum in German form.
    void cancelledInvoiceOnlyInforms()
    {
        invoice(9, QStringLiteral(", ZahlungDatum"), QStringLiteral(", '2024-06-07'"));
        TfrmVKZahlung w;
        w.prepare();
        QVERIFY(w.gbStatus->isHidden());
        QVERIFY(w.gbMahnung->isHidden());
        QVERIFY(w.gbZahlung->isHidden());
        QVERIFY(w.btHilfe->isHidden());
        QVERIFY(!w.lbStorniert->isHidden());
        QCOMPARE(w.lbStorniert->text(), QStringLiteral("Rechnung storniert am 07.06.2024"));
        grab(w, QStringLiteral("payment-cancelled"));
    }

    // Choosing Cancelled stores status 9, puts today into ZahlungDatum and sets ZahlbarBis to
    // NULL. column() is read directly here because stored() would turn NULL into an empty string.
    void cancellingThroughTheDialog()
    {
        const qint64 id = invoice(0);
        TfrmVKZahlung w;
        w.prepare();
        w.chooseStatus(InvoiceStatus::Cancelled);
        w.pressOk();
        QCOMPARE(stored(id, "Status").toInt(), 9);
        QCOMPARE(stored(id, "ZahlungDatum"), today());
        QVERIFY(InvoiceFixture::column(id, "ZahlbarBis").isNull());
    }

    // Rows: keys typed, text shown after Return, and stored ISO date. "1503" becomes 15.03.2023,
    // the year matching the remembered entry date the test sets; text that can't be read clears
    // the field and stores no date.
    void quickDateEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::newRow("ddmm") << "1503" << "15.03.2023" << "2023-03-15";
        QTest::newRow("unreadable is empty") << "xyz" << "" << "";
    }
    void quickDateEntry()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        // Set before the dialog opens, since the expected year depends on it.
        SetRememberedEntryDate(QDate(2023, 1, 31));
        const qint64 id = invoice(6);
        TfrmVKZahlung w;
        w.prepare();
        w.eZahlungsdatum->setFocus();
        w.eZahlungsdatum->clear();
        // The field is focused and cleared first, so the typed keys form the whole entry and
        // Return expands it.
        QTest::keyClicks(w.eZahlungsdatum, typed);
        QTest::keyClick(w.eZahlungsdatum, Qt::Key_Return);
        QCOMPARE(w.eZahlungsdatum->text(), shown);
        w.pressOk();
        // TestPayment::stored is named in full because the local QString stored hides the helper.
        QCOMPARE(TestPayment::stored(id, "ZahlungDatum"), stored);
    }

    // Status 5 with a partial amount of 10,00 stored as 100000. Text that isn't a number is
    // refused; "25,50" is accepted and stored as 255000 by accept.
    void invalidPartialAmountIsRefused()
    {
        const qint64 id = invoice(5, QStringLiteral(", Zahlungbetrag"), QStringLiteral(", 100000"));
        PaymentControl c(*dmData().tbRechnungen);
        c.open();
        QVERIFY(!c.setPartialAmount(QStringLiteral("zehn")));
        QVERIFY(c.setPartialAmount(QStringLiteral("25,50")));
        QVERIFY(c.accept());
        QCOMPARE(InvoiceFixture::column(id, "Zahlungbetrag").toLongLong(), qint64(255000));
    }

    // The help button opens exactly one dialog: the quick date entry help, whose content starts
    // with a bold heading.
    void help()
    {
        invoice(0);
        TfrmVKZahlung w;
        w.prepare();
        QTest::mouseClick(w.btHilfe, Qt::LeftButton);
        QCOMPARE(f.dialogs->shown().size(), 1);
        QCOMPARE(f.dialogs->last().instruction, QStringLiteral("Hilfe Datumseingabe"));
        QVERIFY(f.dialogs->last().content.startsWith(QStringLiteral("<B>schnelle Datumseingabe (mögliche Eingaben):</B>")));
    }
};

QTEST_MAIN(TestPayment)
#include "test_payment.moc"
