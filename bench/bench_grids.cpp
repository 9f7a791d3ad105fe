// A list refresh on the main thread: a page of 1,000 demands arrives (the data module copies the
// worker's dataset, the grid's model resets) and the grid repaints. The data grid, with display
// formats, a lookup column, a combined-text column, row looks and a footer, is measured against
// a bare QTableView over a plain table model holding the same page as ready texts, in the same
// run; the ratio and the time per refresh (the goal: well under 16 ms) are printed at the end.

#include "platform/data/DataSet.h"
#include "platform/sys/Allocator.h"
#include "platform/sys/Formats.h"
#include "platform/ui/DataGridView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Page size for both benchmarks. It also scales the rows-per-second figures and appears in the
// closing line, so changing it here keeps them all in step.
constexpr int kRows = 1'000;

struct FieldDef
{
    const char *name;
    data::FieldType type;
};

// The list columns of the demands screen, shown and hidden.
const FieldDef kFields[] = {
    {"IdImage", data::FieldType::Integer},   {"NumLot", data::FieldType::Integer},
    {"NameGood", data::FieldType::String},   {"Sort", data::FieldType::String},
    {"IdUslPost", data::FieldType::Integer}, {"DeliveryCondition", data::FieldType::String},
    {"LotValue", data::FieldType::Float},    {"EdIzm", data::FieldType::String},
    {"GoodPrice", data::FieldType::Float},   {"PriceWithAct", data::FieldType::String},
    {"Valuta", data::FieldType::String},     {"Cost", data::FieldType::Float},
    {"Time", data::FieldType::String},       {"IdTrader", data::FieldType::Integer},
    {"PrCorrect", data::FieldType::Integer}, {"IdDemand", data::FieldType::Integer},
};

// Fields are added in kFields order, so index c means the same field in the shared page, the
// baseline's texts and the grid's own dataset. All 16 entries become fields, but only the first 14
// become columns. PrCorrect, at index 14, is still needed because the grid's row looks read it.
void addFields(data::DataSet &ds)
{
    for (const FieldDef &f : kFields)
        ds.addField(QString::fromLatin1(f.name), f.type, 255);
}

// A deterministic page: Cyrillic names and terms, amounts, codes.
void fillPage(data::DataSet &ds)
{
    static const char *const kNames[] = {"Пшеница продовольственная 3 класса",
                                         "Ячмень фуражный",
                                         "Овёс",
                                         "Кукуруза на зерно",
                                         "Рожь 2 класса",
                                         "Подсолнечник"};
    // The fixed seed makes every run build the same page. The unsigned arithmetic wraps at 32 bits
    // by definition, and the shift leaves 24 bits, so next() returns at most 16,777,215.
    std::uint32_t seed = 4711;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int r = 0; r < kRows; ++r) {
        ds.append();
        // One draw, v, feeds most fields of the row, and GoodPrice and Cost each take another.
        // Adding, dropping or reordering a draw therefore changes the values that follow, in this
        // row and in later ones.
        const std::uint32_t v = next();
        ds.fieldByName(QStringLiteral("IdImage")).setAsInteger(int(v % 4) * 2);
        ds.fieldByName(QStringLiteral("NumLot")).setAsInteger(r + 1);
        // The modulus must match the number of entries in kNames, here six.
        ds.fieldByName(QStringLiteral("NameGood")).setAsString(QString::fromUtf8(kNames[v % 6]));
        ds.fieldByName(QStringLiteral("Sort")).setAsString(QStringLiteral("%1 сорт").arg(v % 3 + 1));
        // Yields 1 to 5, the keys the grid benchmark puts in its lookup dataset, so every row
        // finds its match.
        ds.fieldByName(QStringLiteral("IdUslPost")).setAsInteger(int(v % 5) + 1);
        ds.fieldByName(QStringLiteral("DeliveryCondition"))
            .setAsString(QStringLiteral("Элеватор \"Северный\""));
        ds.fieldByName(QStringLiteral("LotValue")).setAsFloat(double(v % 100000) / 10.0);
        ds.fieldByName(QStringLiteral("EdIzm")).setAsString(QStringLiteral("т"));
        ds.fieldByName(QStringLiteral("GoodPrice")).setAsFloat(double(next() % 10000000) / 100.0);
        ds.fieldByName(QStringLiteral("PriceWithAct")).setAsString(QStringLiteral("20"));
        ds.fieldByName(QStringLiteral("Valuta")).setAsString(QStringLiteral("BYN"));
        // A 24-bit draw divided by 100 keeps this at or below 167,772.15.
        ds.fieldByName(QStringLiteral("Cost")).setAsFloat(double(next() % 1000000000) / 100.0);
        // The parts are not zero-padded: v = 65 gives 65 % 60 = 5 and 65 % 59 = 6, so the text is
        // 00:5:6.
        ds.fieldByName(QStringLiteral("Time"))
            .setAsString(QStringLiteral("00:%1:%2").arg(v % 60).arg(v % 59));
        // Yields 0 to 6. The grid's row looks treat 3 as the trader's own lot, so roughly one row
        // in seven takes that branch.
        ds.fieldByName(QStringLiteral("IdTrader")).setAsInteger(int(v % 7));
        ds.fieldByName(QStringLiteral("PrCorrect")).setAsInteger(int(v % 2));
        ds.fieldByName(QStringLiteral("IdDemand")).setAsInteger(100000 + r);
        ds.post();
    }
}

// Builds the page on the first call and returns the same dataset afterwards, so both benchmarks
// work from identical data. It is never freed, which also keeps it out of static destruction at
// exit. Callers get it const because they share it.
const data::DataSet &page()
{
    static data::DataSet *ds = [] {
        auto *d = new data::DataSet(QStringLiteral("page"));
        addFields(*d);
        fillPage(*d);
        return d;
    }();
    return *ds;
}

// The baseline: a plain model whose reset hands over a page of ready texts.
class TextModel : public QAbstractTableModel
{
public:
    void setRows(const QList<QStringList> &rows)
    {
        // The rows may only change between the begin and end calls. The view drops what it knew of
        // the old rows on the reset, and that is the work being measured.
        beginResetModel();
        // QList is implicitly shared, so this takes a reference to the ready texts and copies no
        // strings.
        m_rows = rows;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // Must equal the number of texts pageTexts() puts in each row, since data() indexes the
        // row without a range check.
        return parent.isValid() ? 0 : 14;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(m_rows[index.row()][index.column()]) : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QString::fromLatin1(kFields[section].name);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QList<QStringList> m_rows;
};

// Converts the first 14 fields of page() to text once. The benchmark calls it during setup, so the
// conversion stays outside the timed loop and later calls only return the stored list.
const QList<QStringList> &pageTexts()
{
    static const QList<QStringList> rows = [] {
        QList<QStringList> out;
        const data::DataSet &p = page();
        for (int r = 0; r < p.recordCount(); ++r) {
            QStringList row;
            for (int c = 0; c < 14; ++c)
                row << data::plainText(p.valueAt(r, c), p.field(c).type());
            out << row;
        }
        return out;
    }();
    return rows;
}

// Shows the widget and waits until its window is exposed, so that repaint() really paints.
void showExposed(QWidget &w)
{
    w.show();
    // Stops as soon as the window is exposed, or after 100 rounds. Each round handles pending
    // events for about 10 ms at most. Running out of rounds is not reported, and the caller goes
    // on either way.
    for (int i = 0; i < 100 && !(w.windowHandle() && w.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Handles what the exposure itself queued, such as the first paint, before timing starts.
    QCoreApplication::processEvents();
}

void BM_BareTableViewRefresh(benchmark::State &state)
{
    // Declared before the view, so the view is destroyed first and never outlives its model.
    TextModel model;
    QTableView view;
    view.setModel(&model);
    // The same cells on screen as the data grid's: widths, row height, no row header, one line.
    model.setRows(pageTexts());
    // 14 columns of 80 pixels take 1,120, which fits the 1,200-pixel width without scrolling
    // sideways.
    view.horizontalHeader()->setDefaultSectionSize(80);
    view.verticalHeader()->setDefaultSectionSize(ui::DataGridView::kRowHeight);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->hide();
    view.setWordWrap(false);
    view.resize(1200, 640);
    showExposed(view);
    for (auto _ : state) {
        model.setRows(pageTexts());
        // repaint() paints before it returns. update() would only queue a paint, and no events are
        // processed inside this loop, so the painting would go unmeasured.
        view.viewport()->repaint();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BareTableViewRefresh)->Unit(benchmark::kMillisecond);

void BM_DataGridViewRefresh(benchmark::State &state)
{
    // The lookup dataset holds keys 1 to 5 with the texts FCA1 to FCA5. The columns keep pointers
    // and references to it and to the demands dataset, so both are declared before the grid and
    // outlive it.
    data::DataSet usl(QStringLiteral("cdsUslPost"));
    usl.addField(QStringLiteral("IdUslPost"), data::FieldType::Integer);
    usl.addField(QStringLiteral("IdEng"), data::FieldType::String, 10);
    for (int i = 1; i <= 5; ++i) {
        usl.append();
        usl.fieldByName(QStringLiteral("IdUslPost")).setAsInteger(i);
        usl.fieldByName(QStringLiteral("IdEng")).setAsString(QStringLiteral("FCA%1").arg(i));
        usl.post();
    }
    data::DataSet demands(QStringLiteral("cdsDemands"));
    addFields(demands);
    // These are positions in the demands dataset, including usl_, which is the key's column there
    // and not in usl. They are resolved once so that the per-cell callbacks need no search by
    // name. They stay valid after copyFrom() because addFields() gave both datasets the same
    // layout.
    const int usl_ = demands.fieldIndex(QStringLiteral("IdUslPost"));
    const int trader = demands.fieldIndex(QStringLiteral("IdTrader"));
    const int correct = demands.fieldIndex(QStringLiteral("PrCorrect"));

    const zd::Formats formats = zd::regionalFormats();
    // Formats the cells and the footer sums of the two amount columns. An invalid value becomes an
    // empty text rather than a zero. The formats are captured by value, so each copy of the
    // callback carries its own.
    const auto amount = [formats](const QVariant &v) {
        return v.isValid() ? zd::FormatFloat(QStringLiteral(",0.00"), v.toDouble(), formats).trimmed()
                           : QString();
    };
    QList<ui::DataGridView::Column> columns;
    for (int c = 0; c < 14; ++c) {
        const QString field = QString::fromLatin1(kFields[c].name);
        ui::DataGridView::Column col{QStringLiteral("GridDemandsDBTableView1") + field, {field, field}};
        col.width = 80;
        if (field == QLatin1String("Cost") || field == QLatin1String("GoodPrice")) {
            col.def.format = amount;
            col.def.alignment = Qt::AlignRight | Qt::AlignVCenter;
            col.def.footer = data::DataSetModel::Footer::Sum;
            col.def.footerFormat = amount;
        }
        if (field == QLatin1String("NumLot"))
            col.def.footer = data::DataSetModel::Footer::Count;
        if (field == QLatin1String("IdUslPost")) {
            col.def.lookup = data::Lookup{&usl, QStringLiteral("IdUslPost"), QStringLiteral("IdEng")};
            // Hiding this column does not affect the combined text below, which reads the key from
            // the dataset itself.
            col.visible = false;
        }
        if (field == QLatin1String("DeliveryCondition")) {
            // The lookup's text, a blank, then the field's own.
            col.def.text = [&demands, &usl, usl_](int row, const QString &text) {
                // Searches column 0 of the lookup for the row's key, then takes column 1. Key 3
                // gives FCA3, a blank and the field's own text; a key not found leaves just the
                // blank before that text.
                const int at = usl.find(0, demands.valueAt(row, usl_));
                return (at < 0 ? QString() : usl.valueAt(at, 1).toString()) + u' ' + text;
            };
        }
        columns << col;
    }
    ui::DataGridView grid(&demands, columns);
    // The order of the tests sets the precedence: the current row first, then the trader's own
    // lot, then a corrected one. A draw of v = 3 gives trader 3 and correction 1, so the row is
    // both and takes the own-lot style with the corrected variant of its second colour. A row
    // matching none returns nullopt. The column argument is ignored, so a whole row gets one look.
    grid.setStyleHook([&](int row, int, bool current) -> std::optional<data::CellStyle> {
        const bool own = demands.valueAt(row, trader).toInt() == 3;
        const bool corrected = demands.valueAt(row, correct).toInt() == 1;
        if (current)
            return data::CellStyle{data::tcolorFromRgb(10, 36, 106), own ? 0x80FFFFu : 0xFFFFFFu, true};
        if (own)
            return data::CellStyle{15658734, corrected ? data::tcolorFromRgb(64, 64, 192) : 1865518, true};
        if (corrected)
            return data::CellStyle{data::tcolorFromRgb(192, 192, 192), data::tcolorFromRgb(64, 64, 192),
                                   true};
        return std::nullopt;
    });
    grid.setEmptyText(QStringLiteral("<Нет данных для отображения>"));
    grid.resize(1200, 640);
    showExposed(grid);
    const data::DataSet &source = page();
    for (auto _ : state) {
        // The copy goes into the dataset the grid was built on, so the grid's model sees the
        // change. Unlike the baseline's shared list, taking the page over is part of the timed
        // work here.
        demands.copyFrom(source);
        grid.viewport()->repaint();
        // The footer is a separate child widget that the viewport's repaint does not cover. It is
        // found by object name and used without a null check, so the name has to match the one the
        // grid gives it.
        grid.findChild<QWidget *>(QStringLiteral("footer"))->repaint();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DataGridViewRefresh)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Colours are used only when standard output is a terminal, so redirected output carries no
    // escape codes.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Aggregate rows such as mean and median are left out, and the iteration test avoids
            // dividing by zero. With repetitions, each run overwrites the one before, so the last
            // one counts.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                // The accumulated time is in seconds over all iterations. The key is the bare
                // function name without arguments, which is how main() looks the results up.
                seconds[run.run_name.function_name] = run.real_accumulated_time / double(run.iterations);
                cpuSeconds[run.run_name.function_name] = run.cpu_accumulated_time / double(run.iterations);
            }
        }
    }
    std::map<std::string, double> seconds;
    std::map<std::string, double> cpuSeconds;
};

} // namespace

int main(int argc, char **argv)
{
    zd::applyAllocatorSettings(); // as the programs run
    // The platform and runtime folder variables must be set before QApplication is constructed, as
    // it reads them while starting. Values the caller has already set are kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a runtime folder Qt makes one in the temporary folder and leaves it behind.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string bare = "BM_BareTableViewRefresh";
    const std::string grid = "BM_DataGridViewRefresh";
    // A benchmark filter may leave out either one. Checking with count() first skips the summary
    // then, where operator[] would insert a zero and spoil the ratio.
    if (reporter.seconds.count(bare) && reporter.seconds.count(grid)) {
        // Times are converted from seconds to milliseconds. The ratio is grid over bare view, so 6
        // ms against 2 ms would print as 3.00x, and lower is better for the grid.
        std::printf("refresh of a %d-row page (model reset and repaint): data grid %.3f ms (cpu %.3f), bare "
                    "QTableView "
                    "%.3f ms (cpu %.3f), ratio %.2fx (cpu %.2fx); goal: well under 16 ms\n",
                    kRows, reporter.seconds[grid] * 1e3, reporter.cpuSeconds[grid] * 1e3,
                    reporter.seconds[bare] * 1e3, reporter.cpuSeconds[bare] * 1e3,
                    reporter.seconds[grid] / reporter.seconds[bare],
                    reporter.cpuSeconds[grid] / reporter.cpuSeconds[bare]);
    }
    benchmark::Shutdown();
    return 0;
}
