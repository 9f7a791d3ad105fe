/*
 * Shows a modal list of trading sessions and writes the picked one into the caller's session
 * record. One column table drives the form: the constructor builds the dataset's fields and the
 * grid's columns from it, and a refill reads the server's rows by it. A timer asks the callback
 * for a new table and refills the list while trying to keep the current session. Choosing copies
 * the current record out and closes the dialog unless the session's stage forbids it.
 * ChooseSession sets the form's pointers before running it and hands the identifiers back
 * afterwards.
 */
#include "client/core/ZDSessionsForm.h"

#include "client/core/ZDAppSettings.h"
#include "client/polevod/PolevodIntf.h"
#include "platform/data/DataSetModel.h"
#include "platform/soap/TextTable.h"
#include "platform/sys/Formats.h"
#include "platform/ui/HoverLook.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SteadyView.h"
#include "platform/ui/Timer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

using data::FieldType;

namespace {

// The sessions table's fields.
namespace Sessions {
inline const data::Shape kShape{"Sessions"};
DATA_FIELD_KEY(kShape, IdSession);
DATA_FIELD_KEY(kShape, IDSection);
DATA_FIELD_KEY(kShape, DateReg);
DATA_FIELD_KEY(kShape, CountTraders);
DATA_FIELD_KEY(kShape, Stop);
DATA_FIELD_KEY(kShape, IdTypeMarket);
DATA_FIELD_KEY(kShape, IdSessionType);
DATA_FIELD_KEY(kShape, Complete);
DATA_FIELD_KEY(kShape, NameSession);
DATA_FIELD_KEY(kShape, IdSessionStage);
DATA_FIELD_KEY(kShape, BagsGroupBy);
DATA_FIELD_KEY(kShape, TimeBegin);
DATA_FIELD_KEY(kShape, DateEndStage);
DATA_FIELD_KEY(kShape, NameSessionStage);
DATA_FIELD_KEY(kShape, TypeSession);
DATA_FIELD_KEY(kShape, ISGroupAnalogues);
DATA_FIELD_KEY(kShape, PRICE_STEP);
DATA_FIELD_KEY(kShape, IsAddressDeals);
DATA_FIELD_KEY(kShape, IS_CP_NO_ORGANIZER);
} // namespace Sessions

// One server column; its position in kColumns is the column number read from the text table, so
// entries can't be reordered or dropped.
struct Column
{
    // Null keeps the position of a server column that gets no dataset field.
    const data::FieldKey *field;
    FieldType type;
    int size;
    // Null gives a dataset field without a grid column; an empty caption still makes a grid
    // column.
    const char *caption;
    bool shown;
};

// Columns of the sessions table in the server's order (column 16 is not read).
const Column kColumns[] = {
    {&Sessions::IdSession, FieldType::Integer, 0, "Идентификатор сессии", true},
    {&Sessions::IDSection, FieldType::Integer, 0, "Идентификатор секции", false},
    {&Sessions::DateReg, FieldType::String, 20, "Дата проведения сессии", true},
    {&Sessions::CountTraders, FieldType::Integer, 0, "Количество трейдеров", false},
    {&Sessions::Stop, FieldType::Integer, 0, "Признак останова", false},
    {&Sessions::IdTypeMarket, FieldType::Integer, 0, "Идентификатор типа рынка", false},
    {&Sessions::IdSessionType, FieldType::Integer, 0, "Идентификатор типа сессии", false},
    {&Sessions::Complete, FieldType::Integer, 0, "Признак полной готовности сессии", false},
    {&Sessions::NameSession, FieldType::String, 200, "Наименование торговой сессии", true},
    {&Sessions::IdSessionStage, FieldType::Integer, 0, "Идентификатор стадии торговой сессии", false},
    {&Sessions::BagsGroupBy, FieldType::String, 20, "", false},
    {&Sessions::TimeBegin, FieldType::DateTime, 0, "Время начала торговой сессии", true},
    {&Sessions::DateEndStage, FieldType::DateTime, 0, "Дата окончания стадии сессии", false},
    {&Sessions::NameSessionStage, FieldType::String, 100, "Стадия торговой сессии", true},
    {&Sessions::TypeSession, FieldType::Integer, 0, nullptr, false},
    {&Sessions::ISGroupAnalogues, FieldType::Integer, 0, nullptr, false},
    {nullptr, FieldType::String, 0, nullptr, false},
    {&Sessions::PRICE_STEP, FieldType::String, 20, nullptr, false},
    {&Sessions::IsAddressDeals, FieldType::Integer, 0, nullptr, false},
    {&Sessions::IS_CP_NO_ORGANIZER, FieldType::Integer, 0, nullptr, false},
};

} // namespace

TSessionsForm::TSessionsForm(const QString &sessions, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SessionsForm"));
    setWindowTitle(QStringLiteral("Сессии"));
    resize(1040, 380);

    lblSessions = new QLabel(QStringLiteral("Выберите сессию"), this);
    lblSessions->setObjectName(QStringLiteral("lblSessions"));
    GridSessions = new ui::SteadyView<QTableView>(this);
    GridSessions->setObjectName(QStringLiteral("GridSessions"));
    btnOk = new QPushButton(QStringLiteral("Выбрать"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Pointing at a button recolours its text. The faces keep each text readable and an enabled
    // button apart from the one disabled look (a stylesheet here would cover that look).
    ui::setHoverLook(
        btnOk, {data::tcolorFromRgb(184, 184, 184), 4539717, data::tcolorFromRgb(112, 112, 112), 0xFFFFFF});
    ui::setHoverLook(
        btnCancel, {data::tcolorFromRgb(144, 144, 144), 0xFFFFFF, data::tcolorFromRgb(64, 64, 64), 7592185});
    for (QPushButton *b : {btnOk, btnCancel})
        b->setMinimumSize(110, 28);
    btnOk->setDefault(true);

    QList<data::DataSetModel::Column> columns;
    std::vector<int> hidden;
    for (const Column &c : kColumns) {
        // Skipped here and in FillSessions alike, so field numbers and read values stay in step:
        // server column 17 (PRICE_STEP) is field 16 in both.
        if (!c.field)
            continue;
        cdsSetSessions.addField(*c.field, c.type, c.size);
        if (!c.caption)
            continue;
        data::DataSetModel::Column col(QString(c.field->name()), QString::fromUtf8(c.caption));
        // Date-time columns show only their time of day, in the regional format.
        if (c.type == FieldType::DateTime)
            col.format = [](const QVariant &v) {
                return v.isValid() ? zd::TimeToStr(v.toDouble(), zd::regionalFormats()) : QString();
            };
        // The size before the append is the index this column is about to get: IDSection, the
        // second entry, is hidden as column 1.
        if (!c.shown)
            hidden.push_back(int(columns.size()));
        columns << col;
    }
    // The active index on the session identifier is what findKey searches when a refresh returns
    // to the session that was current.
    cdsSetSessions.addIndex(QStringLiteral("IdSession"), QStringLiteral("IdSession"));
    cdsSetSessions.setIndexName(QStringLiteral("IdSession"));

    m_model = new data::DataSetModel(&cdsSetSessions, columns, this);
    GridSessions->setModel(m_model);
    // Must follow setModel, which gives the view a new selection model; the link lets btnOkClick
    // read the selected row as the dataset's current record.
    m_model->attachSelectionModel(GridSessions->selectionModel());
    // Hidden columns and the stretched one are set after the model, since the header has no
    // sections before it.
    for (int col : hidden)
        GridSessions->setColumnHidden(col, true);
    GridSessions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridSessions->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridSessions->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every caption reads whole; the session's name takes the width that is left.
    GridSessions->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    GridSessions->horizontalHeader()->setSectionResizeMode(m_model->columnOf(QStringLiteral("NameSession")),
                                                           QHeaderView::Stretch);
    GridSessions->horizontalHeader()->setSectionsMovable(false);
    GridSessions->verticalHeader()->hide();
    GridSessions->setWordWrap(true);
    connect(GridSessions, &QTableView::doubleClicked, this,
            [this] { ui::guarded([this] { btnOkClick(); }); });

    connect(btnOk, &QPushButton::clicked, this, [this] { ui::guarded([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    TimerSessions = new ui::Timer(this, 15000);
    TimerSessions->setHandler([this] { TimerSessionsTimer(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblSessions);
    layout->addWidget(GridSessions, 1);
    layout->addLayout(buttons);

    // Filled last, when the fields, the model and the button exist; an unreadable row throws out
    // of the constructor before the timer starts.
    FillSessions(sessions);
    TimerSessions->ensureRunning();
}

TSessionsForm::~TSessionsForm()
{
    // The dataset is a member and is destroyed before the child widgets, so the grid lets go of
    // the model first and can't read rows through it afterwards.
    GridSessions->setModel(nullptr);
}

// Replaces the whole list with the rows of the text; an empty text leaves it empty. A row that
// fails to read ends the refill with an exception, and the rows before it stay.
void TSessionsForm::FillSessions(const QString &sessions)
{
    cdsSetSessions.empty();
    // Runs on every way out, the early return and an exception included, so the button follows the
    // rows really present: if the third row fails, two remain and it is enabled.
    struct EnableOk
    {
        TSessionsForm *f;
        ~EnableOk() { f->btnOk->setEnabled(!f->cdsSetSessions.isEmpty()); }
    } enableOk{this};
    if (sessions.isEmpty())
        return;
    const soap::TextTable t(sessions);
    const zd::Formats regional = zd::regionalFormats();
    for (int r = 0; r < t.rowCount(); ++r) {
        QVariantList values;
        // Counts server columns, including the one without a field, while `values` grows only for
        // fields.
        for (int c = 0; c < int(std::size(kColumns)); ++c) {
            const Column &col = kColumns[c];
            if (!col.field)
                continue;
            switch (col.type) {
            case FieldType::Integer:
                values << t.intField(r, c);
                break;
            case FieldType::DateTime:
                // An unreadable date-time becomes 0 and does not fail the row.
                values << zd::StrToDateTimeDef(t.fieldString(r, c), 0, regional);
                break;
            default:
                values << t.fieldString(r, c);
                break;
            }
        }
        // The whole row is read before the record is appended, so a bad row adds nothing.
        cdsSetSessions.append();
        for (int f = 0; f < cdsSetSessions.fieldCount(); ++f)
            cdsSetSessions.field(f).setValue(values[f]);
        cdsSetSessions.post();
    }
    cdsSetSessions.first();
}

// Asks the callback for a fresh table and refills the list, restoring the current session if it is
// still there.
void TSessionsForm::TimerSessionsTimer()
{
    // No refresh piles up behind a running one or its error box.
    TimerSessions->stop();
    // Destroyed after guarded has returned, so the next interval starts only once an error has
    // been shown and closed.
    struct Restart
    {
        ui::Timer *t;
        ~Restart() { t->ensureRunning(); }
    } restart{TimerSessions};
    ui::guarded([this] {
        QString error, table;
        std::int32_t code = 0;
        std::exception_ptr failure;
        try {
            // Without a callback the code stays 0 and the table empty, which clears the list.
            if (FCallBackSessionFunction)
                code = FCallBackSessionFunction(error, table);
        } catch (...) {
            // The list is refilled from the empty table all the same, then the failure is shown.
            failure = std::current_exception();
            table.clear();
        }
        // An error code raises here, before the refill, so the old list stays. After an exception
        // from the callback the code is still 0 and the refill goes on.
        CheckError(code, error);
        // Taken before the refill, which empties the dataset; an invalid value means there was no
        // current session.
        const QVariant current =
            cdsSetSessions.isEmpty() ? QVariant() : cdsSetSessions.field(Sessions::IdSession).value();
        {
            // Keeps the grid from following the emptying and each appended row; it catches up when
            // the block ends.
            data::ControlsDisabled quiet(cdsSetSessions);
            FillSessions(table);
            // If session 12 was current and is in the new table, it becomes current again;
            // otherwise the first row does.
            if (!current.isValid() || !cdsSetSessions.findKey({current}))
                cdsSetSessions.first();
        }
        if (failure)
            std::rethrow_exception(failure);
    });
}

// Serves both the button and a double click. The identifiers and the session record are filled
// before the stage is checked, so a refused session has overwritten them too.
void TSessionsForm::btnOkClick()
{
    if (cdsSetSessions.isEmpty())
        return;
    const auto asInt = [this](const data::FieldKey &f) { return cdsSetSessions.field(f).asInteger(); };
    FIdSession = asInt(Sessions::IdSession);
    FIdSection = asInt(Sessions::IDSection);
    FIsGroupAnalogues = asInt(Sessions::ISGroupAnalogues);

    TSessionData &s = *FSessionData;
    s.s_ID_Stage_Session = asInt(Sessions::IdSessionStage);
    s.s_ID_Type_Market = asInt(Sessions::IdTypeMarket);
    s.s_Stop = asInt(Sessions::Stop);
    s.s_ID_Session_Type = asInt(Sessions::IdSessionType);
    s.s_Complete = asInt(Sessions::Complete);
    s.s_NameSession = cdsSetSessions.field(Sessions::NameSession).asString();
    // The whole part is the day and the fraction the time, so truncation keeps the date alone:
    // 45292.75 becomes 45292.
    s.s_Date_Reg = std::trunc(
        zd::StrToDate(cdsSetSessions.field(Sessions::DateReg).asString(), FAppSettings->FFormatSettings));
    s.s_IsAddressDeals = asInt(Sessions::IsAddressDeals);
    s.s_IsCpNoOrg = asInt(Sessions::IS_CP_NO_ORGANIZER);
    // The price step is kept as text in the dataset and converted only on choosing; spaces around
    // it are dropped first.
    s.s_Price_Step = zd::StrToFloat(cdsSetSessions.field(Sessions::PRICE_STEP).asString().trimmed(),
                                    FAppSettings->FFormatSettings);

    // Stages 14, 30 and 20 only give a message and leave the dialog open for another pick; any
    // other stage closes it as accepted.
    switch (s.s_ID_Stage_Session) {
    case 14:
    case 30:
        ui::showMessage(QStringLiteral("Сессия сформирована, но не активна. Попробуйте подключиться позже."),
                        windowTitle(), ui::Icon::Information, ui::Buttons::Ok, ui::Answer::None, this);
        break;
    case 20:
        ui::showMessage(QStringLiteral("Сессия завершина."), windowTitle(), ui::Icon::Information,
                        ui::Buttons::Ok, ui::Answer::None, this);
        break;
    default:
        accept();
        break;
    }
}

bool ChooseSession(const QString &ASessions, TAppSettings &AAppSettings, TSessionData &ASessionData,
                   TCallBackSessionFunction ACallBackSessionFunction, std::int32_t &IsGroupAnalogues,
                   std::int32_t &IdSection, std::int32_t &IdSession)
{
    TSessionsForm form(ASessions);
    // Set before exec: btnOkClick uses both pointers without a check, and the timer needs the
    // event loop that exec runs to reach the callback.
    form.FSessionData = &ASessionData;
    form.FAppSettings = &AAppSettings;
    form.FCallBackSessionFunction = std::move(ACallBackSessionFunction);
    const bool ok = form.exec() == QDialog::Accepted;
    form.TimerSessions->stop();
    form.cdsSetSessions.empty();
    // These stay 0 if nothing was tried. Picking session 7 at stage 20 and then cancelling hands
    // back 7 with a false result, so the caller must go by the result.
    IdSession = form.FIdSession;
    IdSection = form.FIdSection;
    IsGroupAnalogues = form.FIsGroupAnalogues;
    return ok;
}
