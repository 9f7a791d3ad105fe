// The small widgets that stand in for the original platform's controls, and the grid's data
// source switch and wrapping header, driven with the mouse and the keyboard.

#include "platform/sys/DayCount.h"
#include "platform/sys/Exception.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/EmbeddedIcons.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumericEdit.h"
#include "platform/ui/PanelButton.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/GridChecks.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using data::DataSet;
using data::FieldType;

// Needs a dataset with a field called "Name". The value is set between append and post, while the
// new row is still being edited.
void AddRow(DataSet &ds, const QString &name)
{
    ds.append();
    ds.fieldByName(QStringLiteral("Name")).setAsString(name);
    ds.post();
}

TEST(UiWidgets, NumericEditTakesDigitsInItsRangeAndTellsTypingFromCode)
{
    // The last argument says whether the edit may stay blank: with false a blank turns into 0 when
    // the edit is left, with true it stays blank.
    ui::NumericEdit share(0, 100, false);
    ui::NumericEdit term(0, 1000, true);
    // QLineEdit emits textEdited for changes made by the user and not for setText, which is what
    // tells typing from code here.
    QSignalSpy edited(&share, &QLineEdit::textEdited);
    share.setValue(250);
    EXPECT_EQ(share.text(), QStringLiteral("100")) << "clamped";
    share.setValue(-3);
    EXPECT_EQ(share.value(), 0);
    EXPECT_EQ(edited.count(), 0) << "code sets no trader's edit";

    share.show();
    // Selects the "0" left by setValue, so that the first digit typed replaces it.
    share.selectAll();
    // Traced key by key: "1" is taken, "a" refused, "5" makes 15, "-" is refused and "0" would
    // make 150, above 100. Two keys changed the text, hence two edits.
    QTest::keyClicks(&share, QStringLiteral("1a5-0"));
    EXPECT_EQ(share.text(), QStringLiteral("15")) << "letters and signs are refused, and 150 is above 100";
    EXPECT_EQ(edited.count(), 2);
    share.selectAll();
    QTest::keyClick(&share, Qt::Key_Backspace);
    // While it is blank the value already reads as 0, but the text stays empty until the edit is
    // left.
    EXPECT_TRUE(share.isBlank());
    EXPECT_EQ(share.value(), 0);
    Q_EMIT share.editingFinished();
    QTest::keyClick(&share, Qt::Key_Return);
    EXPECT_EQ(share.text(), QStringLiteral("0")) << "no blanks: an empty edit shows 0 once left";

    term.show();
    term.selectAll();
    QTest::keyClick(&term, Qt::Key_Backspace);
    QTest::keyClick(&term, Qt::Key_Return);
    EXPECT_TRUE(term.isBlank()) << "blanks allowed";
    // 1, 10 and 100 are accepted in turn; the last digit would make 1001, above 1000, and is
    // refused, so 100 stays.
    QTest::keyClicks(&term, QStringLiteral("1001"));
    EXPECT_EQ(term.value(), 100);
}

TEST(UiWidgets, DatePickerIsADayCountAndCanRefuseTheKeyboard)
{
    ui::DatePicker picker;
    // The fraction is the time of day, here three quarters of a day. It is dropped, so reading the
    // count back gives the whole day.
    picker.setDayCount(zd::dayCountFromDate(QDate(2024, 3, 12)) + 0.75);
    EXPECT_EQ(picker.date(), QDate(2024, 3, 12));
    EXPECT_EQ(picker.dayCount(), zd::dayCountFromDate(QDate(2024, 3, 12))) << "date only";
    EXPECT_EQ(picker.displayFormat(), QStringLiteral("dd.MM.yyyy"));
    EXPECT_TRUE(picker.calendarPopup());
    picker.show();
    picker.setFocus();
    // The arrow key steps the section under the cursor. The format begins with the day, so 12
    // March becomes 13 March.
    QTest::keyClick(&picker, Qt::Key_Up);
    EXPECT_EQ(picker.date(), QDate(2024, 3, 13)) << "keys work by default";

    picker.setKeyboardInput(false);
    // Created after the step above, so it counts only changes made once the keyboard is switched
    // off.
    QSignalSpy changed(&picker, &QDateEdit::dateChanged);
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_1, Qt::Key_Delete})
        QTest::keyClick(&picker, key);
    // One notch of a usual wheel is 120 units and would step a date edit by one. Refusing the
    // keyboard has to cover the wheel as well.
    QWheelEvent wheel(QPointF(5, 5), picker.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&picker, &wheel);
    EXPECT_EQ(picker.date(), QDate(2024, 3, 13));
    EXPECT_EQ(changed.count(), 0);
    picker.setDate(QDate(2024, 4, 1)); // the calendar still sets dates
    EXPECT_EQ(changed.count(), 1);
}

TEST(UiWidgets, PanelButtonIsPressedByTheLeftMouseButtonOnlyAndReportsTheMouseComingIn)
{
    QDialog dialog;
    auto *edit = new QLineEdit(&dialog);
    ui::PanelButton *panel = new ui::PanelButton(QStringLiteral("Сохранить"), &dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(edit);
    layout->addWidget(panel);
    // The fixed size gives the points below their meaning: (5, 5) lies inside the panel and (200,
    // 5) beyond its right edge.
    panel->setFixedSize(96, 26);
    dialog.show();
    QSignalSpy clicked(panel, &ui::PanelButton::clicked);
    QSignalSpy entered(panel, &ui::PanelButton::mouseEntered);
    EXPECT_EQ(panel->text(), QStringLiteral("Сохранить"));
    EXPECT_EQ(panel->focusPolicy(), Qt::ClickFocus) << "no tab stop";
    QTest::mouseClick(panel, Qt::LeftButton);
    QTest::mouseClick(panel, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 1);
    // Pressed inside, released outside: no click.
    QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, QPoint(200, 5));
    EXPECT_EQ(clicked.count(), 1);
    // The enter event is built by hand, so the check does not depend on where the real mouse
    // pointer is.
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), panel->mapToGlobal(QPointF(3, 3)));
    QApplication::sendEvent(panel, &enter);
    EXPECT_EQ(entered.count(), 1);

    // Keys never press it: not while it has the focus, not as the dialog's default button.
    panel->setFocus();
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Select})
        QTest::keyClick(panel, key);
    edit->setFocus();
    // In a dialog, Return pressed in a line edit goes on to the default button if there is one.
    // The panel must not take that role, and the dialog must stay open.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(dialog.isVisible());
    // Disabled: no click.
    panel->setEnabled(false);
    QTest::mouseClick(panel, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(UiWidgets, StringGridRowsFitTheirWrappedTextsAfterEveryChangeOfLayout)
{
    ui::StringGrid grid(2);
    grid.setCellLook(0, {Qt::AlignLeft | Qt::AlignTop, true});
    // Wide enough for the text on one line; together the columns take 660 of the grid's 720
    // pixels.
    grid.setColumnWidth(0, 600);
    grid.setColumnWidth(1, 60);
    // Forty rows do not fit a height of 300, so some stay outside the view until the grid is
    // scrolled.
    grid.setRowCount(40);
    for (int r = 0; r < 40; ++r) {
        grid.setCell(r, 0,
                     QStringLiteral("Поставка возможна в течение %1 дней после оплаты партии зерна").arg(r));
        grid.setCell(r, 1, QString::number(r));
    }
    grid.resize(720, 300);
    grid.show();
    // Lets the first showing and layout finish before the standard height is measured.
    zdtest::pump(20);
    const int standard = grid.verticalHeader()->defaultSectionSize();
    EXPECT_EQ(grid.rowHeight(0), standard) << "one line fits the default height";
    // Rows are fitted on a later pass of the event loop: wait for it, then name the rows still cut.
    const auto cutRowsOnceFitted = [&grid] {
        // The result of the wait is ignored on purpose: if it times out, the call below still
        // returns the cut rows and the failed comparison prints them.
        zdtest::waitUntil([&grid] { return zdtest::cutRows(grid).isEmpty(); });
        return zdtest::cutRows(grid);
    };

    // A narrower column: the rows in view grow, whether or not the grid was painted meanwhile.
    grid.selectDataRow(2);
    grid.setColumnWidth(0, 150);
    // A quarter of the former width wraps the text onto several lines, so more than twice the
    // standard height is expected.
    EXPECT_TRUE(zdtest::waitUntil([&] { return grid.rowHeight(0) > 2 * standard; })) << grid.rowHeight(0);
    EXPECT_EQ(zdtest::cutRows(grid), QList<int>());
    // The current row stays in view.
    EXPECT_LE(grid.rowViewportPosition(2) + grid.rowHeight(2), grid.viewport()->height());

    // Rows scrolled into view are fitted before they are seen.
    grid.verticalScrollBar()->setValue(25);
    // Checked with no wait in between, unlike the later changes: the fitting has to happen as part
    // of the scrolling itself.
    EXPECT_EQ(zdtest::cutRows(grid), QList<int>());
    grid.scrollToBottom();
    EXPECT_EQ(zdtest::cutRows(grid), QList<int>());

    // A longer text, a sort, a narrower grid: fitted again.
    grid.setCell(39, 0, grid.cell(39, 0).repeated(3));
    EXPECT_EQ(cutRowsOnceFitted(), QList<int>());
    // The texts move to other rows, so a height fitted to the tripled text would otherwise stay
    // behind on the wrong row.
    grid.sortRows(1, false);
    EXPECT_EQ(cutRowsOnceFitted(), QList<int>());
    grid.scrollToTop();
    grid.setColumnWidth(0, 100);
    grid.resize(300, 200);
    EXPECT_EQ(cutRowsOnceFitted(), QList<int>());

    // Wide again: every row back to one line.
    grid.setColumnWidth(0, 2000);
    // Only waits; the loop after it does the checking and names the row that is still too tall.
    // The first five rows are used because the grid was scrolled to the top.
    zdtest::waitUntil([&] {
        for (int r = 0; r < 5; ++r) {
            if (grid.rowHeight(r) != standard)
                return false;
        }
        return true;
    });
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(grid.rowHeight(r), standard) << r;
}

TEST(UiWidgets, PlainMessageIsCaptionedWithTheProgramsName)
{
    // Catches the message in a list; a real modal box would hold up the test until someone closed
    // it.
    ui::RecordingMessageBoxes boxes;
    ui::showPlainMessage(QStringLiteral("Отсутствуют грузополучатели"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Отсутствуют грузополучатели"));
    // The caption is the file name of the running program without its directory and last suffix,
    // so "/opt/tool.exe" would give "tool".
    EXPECT_EQ(boxes.shown[0].caption, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    EXPECT_EQ(boxes.shown[0].icon, ui::Icon::None);
    EXPECT_EQ(boxes.shown[0].buttons, ui::Buttons::Ok);
}

TEST(UiWidgets, GridShowsAnotherDataSetWithTheSameColumns)
{
    DataSet first(QStringLiteral("first"));
    DataSet second(QStringLiteral("second"));
    DataSet other(QStringLiteral("other"));
    for (DataSet *ds : {&first, &second})
        ds->addField(QStringLiteral("Name"), FieldType::String);
    // Has no "Name" field, so the grid's column has nothing to show from it; the last part of the
    // test relies on this.
    other.addField(QStringLiteral("Title"), FieldType::String);
    AddRow(first, QStringLiteral("Пшеница"));
    for (const char *name : {"Рожь", "Ячмень", "Овёс"})
        AddRow(second, QString::fromUtf8(name));
    // Record numbers start at 1 and grid rows at 0, so record 2 is the row 1 expected below.
    second.setRecNo(2);

    ui::DataGridView grid(
        &first, {{QStringLiteral("colName"), {QStringLiteral("Name"), QStringLiteral("Наименование")}}});
    grid.show();
    // Set by hand before the switch, to show that the width belongs to the column and outlives the
    // change of dataset.
    grid.column(0)->setWidth(140);
    grid.setDataSet(&second);
    EXPECT_EQ(grid.dataSet(), &second);
    EXPECT_EQ(grid.model()->rowCount(), 3);
    EXPECT_EQ(grid.column(0)->text(1), QStringLiteral("Ячмень"));
    EXPECT_EQ(grid.currentRow(), 1) << "the focus follows the new dataset's cursor";
    EXPECT_EQ(grid.columnWidth(0), 140);
    AddRow(first, QStringLiteral("Кукуруза"));
    // first now holds two rows, yet the grid still shows the three of second.
    EXPECT_EQ(grid.model()->rowCount(), 3) << "the old dataset is no longer watched";
    AddRow(second, QStringLiteral("Просо"));
    EXPECT_EQ(grid.model()->rowCount(), 4);

    // The refusal must come before anything is changed: afterwards the grid still has its dataset
    // and reads its rows.
    EXPECT_THROW(grid.setDataSet(&other), zd::Exception);
    EXPECT_EQ(grid.dataSet(), &second) << "a dataset without the fields changes nothing";
    EXPECT_EQ(grid.column(0)->text(0), QStringLiteral("Рожь"));
}

TEST(UiWidgets, GridHeaderGrowsToItsLongestCaption)
{
    DataSet ds;
    ds.addField(QStringLiteral("A"), FieldType::String);
    ds.addField(QStringLiteral("B"), FieldType::String);
    ui::DataGridView grid(&ds,
                          {{QStringLiteral("a"), {QStringLiteral("A"), QStringLiteral("Код")}},
                           {QStringLiteral("b"),
                            {QStringLiteral("B"), QStringLiteral("Единица измерения заявки на покупку")}}});
    grid.column(0)->setWidth(80);
    grid.column(1)->setWidth(400);
    grid.show();
    // Measured before automatic height is switched on, as the baseline for the comparisons below.
    const int oneLine = grid.horizontalHeader()->height();
    grid.setHeaderAutoHeight(true);
    EXPECT_EQ(grid.horizontalHeader()->height(), oneLine) << "a caption that fits stays on one line";
    grid.column(1)->setWidth(90);
    const int wrapped = grid.horizontalHeader()->height();
    // At 90 pixels the long caption needs at least three lines, that is, two lines of text more
    // than the baseline.
    EXPECT_GE(wrapped, oneLine + 2 * QFontMetrics(grid.horizontalHeader()->font()).height());
    grid.column(1)->setCaption(QStringLiteral("Ед."));
    EXPECT_EQ(grid.horizontalHeader()->height(), oneLine);
    // The long caption is put back first, so that hiding the column is the only reason for the
    // header to be one line high.
    grid.column(1)->setCaption(QStringLiteral("Единица измерения заявки на покупку"));
    grid.column(1)->setVisible(false);
    EXPECT_EQ(grid.horizontalHeader()->height(), oneLine) << "hidden columns do not count";
}

} // namespace

TEST(EmbeddedIcons, TheStandardIconsTheProgramsShowComeFromTheirResourcesWithoutAnIconTheme)
{
    // Style and icon theme belong to the whole application, so both are remembered here and put
    // back at the end for the tests that follow.
    const QString styleBefore = QApplication::style()->name();
    const QString themeBefore = QIcon::themeName();
    // A theme that does not exist cannot supply an icon, so a match below has to come from the
    // resources.
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    ui::useEmbeddedIcons();
    // Images are compared in one common format; otherwise the same picture stored in two formats
    // could count as different.
    const auto image = [](const QPixmap &p) { return p.toImage().convertToFormat(QImage::Format_ARGB32); };
    const auto resource = [&](const char *name, int size) {
        return image(QPixmap(QStringLiteral(":/zd/icons/%1-%2.png").arg(QLatin1String(name)).arg(size)));
    };
    const std::pair<QStyle::StandardPixmap, const char *> icons[] = {
        {QStyle::SP_MessageBoxWarning, "warning"},
        {QStyle::SP_MessageBoxCritical, "critical"},
        {QStyle::SP_MessageBoxInformation, "information"},
        {QStyle::SP_MessageBoxQuestion, "question"},
        {QStyle::SP_BrowserReload, "reload"},
        {QStyle::SP_DialogOkButton, "ok"},
        {QStyle::SP_DialogCancelButton, "cancel"},
    };
    for (const auto &[which, name] : icons) {
        SCOPED_TRACE(name);
        for (const int size : {16, 32, 64}) {
            const QImage wanted = resource(name, size);
            // Two null images are equal, so a missing resource has to stop the test before the
            // comparison.
            ASSERT_FALSE(wanted.isNull());
            EXPECT_EQ(image(QApplication::style()->standardIcon(which).pixmap(size, size)), wanted);
        }
    }
    // A message box draws its icon through the style.
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    // The style decides the size of the box's icon, and it need not be one of the three sizes in
    // the resources.
    const int boxSize = QApplication::style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    // An icon made from the same three files picks or scales a picture for that size just as the
    // style's icon does, so the results can be compared.
    QIcon warning;
    for (const int size : {16, 32, 64})
        warning.addFile(QStringLiteral(":/zd/icons/warning-%1.png").arg(size), QSize(size, size));
    EXPECT_EQ(image(box.iconPixmap()), image(warning.pixmap(boxSize, boxSize)));

    QApplication::setStyle(styleBefore);
    QIcon::setThemeName(themeBefore);
}
