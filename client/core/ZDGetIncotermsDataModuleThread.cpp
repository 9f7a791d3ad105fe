/*
 * Turns the server's text tables into typed records. The constructor declares the fields of the
 * datasets through the static Define functions, which has to come before a reader runs, because
 * the readers look fields up by name. Each reader hands readTable a lambda that takes one row's
 * cells by column position, converts them and appends a record. Nothing here empties a dataset, so
 * calling a reader twice adds the second table's rows after the first's.
 */
#include "client/core/ZDGetIncotermsDataModuleThread.h"

#include "client/core/ZDAppSettings.h"
#include "client/core/ZDReferenceShapes.h"
#include "platform/soap/TextTable.h"
#include "platform/sys/Formats.h"

using namespace reference_shapes;

using data::FieldType;

namespace {

// Reads every row of `text` into `ds` with `row`, inside one suspension of the views.
template<class RowReader> void readTable(data::DataSet &ds, const QString &text, RowReader row)
{
    // An empty text leaves the records and the current position as they were, and no table is
    // built from it.
    if (text.isEmpty())
        return;
    const soap::TextTable t(text);
    // Lives until the function returns, so it covers the appends and the final move to the first
    // record, and it is released even if a row reader throws.
    data::ControlsDisabled quiet(ds);
    for (int r = 0; r < t.rowCount(); ++r)
        row(t, r);
    ds.first();
}

} // namespace

void TGetIncotermsDataModuleThread::DefineTraderClients(data::DataSet &ds)
{
    ds.addField(TraderClients::CodeClient, FieldType::String, 20);
    ds.addField(TraderClients::NameClient, FieldType::String, 500);
}

void TGetIncotermsDataModuleThread::DefineClientBranches(data::DataSet &ds)
{
    ds.addField(ClientBranches::CodeClient, FieldType::String, 20);
    ds.addField(ClientBranches::BranchID, FieldType::Integer);
    ds.addField(ClientBranches::BranchName, FieldType::String, 500);
}

void TGetIncotermsDataModuleThread::DefineUslPost(data::DataSet &ds)
{
    // The declaration order differs from the column order of the table; GetOwnUslPost sets both
    // fields by name, so the two need not agree.
    ds.addField(UslPost::IdUslPost, FieldType::String, 30);
    ds.addField(UslPost::IdEng, FieldType::String, 30);
}

void TGetIncotermsDataModuleThread::DefineFunds(data::DataSet &ds)
{
    ds.addField(Funds::IdF, FieldType::Integer);
    ds.addField(Funds::NameF, FieldType::String, 250);
}

void TGetIncotermsDataModuleThread::DefineAct(data::DataSet &ds)
{
    ds.addField(Act::ID, FieldType::Integer);
    ds.addField(Act::Value, FieldType::Float);
    // Filled from a column of its own, not formatted from Value, so the text survives even where
    // the number could not be read.
    ds.addField(Act::StrValue, FieldType::String, 32);
}

void TGetIncotermsDataModuleThread::DefinePriceStep(data::DataSet &ds)
{
    ds.addField(PriceStep::Value, FieldType::Float);
}

void TGetIncotermsDataModuleThread::DefineLocation(data::DataSet &ds)
{
    ds.addField(Location::ID, FieldType::Integer);
    ds.addField(Location::Name, FieldType::String, 255);
}

void TGetIncotermsDataModuleThread::DefineValuta(data::DataSet &ds)
{
    ds.addField(Valuta::CodeVal, FieldType::String, 20);
    ds.addField(Valuta::NameVal, FieldType::String, 20);
}

void TGetIncotermsDataModuleThread::DefineCountry(data::DataSet &ds)
{
    ds.addField(Country::CodeCountry, FieldType::String, 20);
    ds.addField(Country::NameCountry, FieldType::String, 200);
}

TGetIncotermsDataModuleThread::TGetIncotermsDataModuleThread()
{
    DefineTraderClients(cdsTraderClientsThread);
    DefineClientBranches(cdsClientBranchesThread);
    DefineUslPost(cdsUslPostThread);
    DefineFunds(cdsFundsThread);
    DefineAct(cdsActThread);
    DefinePriceStep(cdsPriceStepThread);
    DefineLocation(cdsLocationThread);
    DefineValuta(cdsValutaThread);
    DefineCountry(cdsCountryThread);
}

void TGetIncotermsDataModuleThread::GetOwnClients(const QString &text)
{
    data::DataSet &ds = cdsTraderClientsThread;
    // Capturing ds by reference is enough here, as readTable calls the lambda only before it
    // returns.
    readTable(ds, text, [&ds](const soap::TextTable &t, int r) {
        const QString code = t.fieldString(r, 0);
        // The name carries the code in front, with two spaces between: code "12" and name "Alpha"
        // give "12  Alpha". The code field keeps "12" alone for lookups.
        const QString name = code + QStringLiteral("  ") + t.fieldString(r, 1);
        ds.append();
        ds.field(TraderClients::CodeClient).setAsString(code);
        ds.field(TraderClients::NameClient).setAsString(name);
        ds.post();
    });
}

void TGetIncotermsDataModuleThread::GetOwnClientBranches(const QString &text)
{
    data::DataSet &ds = cdsClientBranchesThread;
    readTable(ds, text, [&ds](const soap::TextTable &t, int r) {
        const QString code = t.fieldString(r, 0);
        // A branch id that cannot be read as an integer becomes 0 and the row is still kept.
        const std::int32_t id = t.intFieldDef(r, 1, 0);
        const QString name = t.fieldString(r, 2);
        ds.append();
        ds.field(ClientBranches::CodeClient).setAsString(code);
        ds.field(ClientBranches::BranchID).setAsInteger(id);
        ds.field(ClientBranches::BranchName).setAsString(name);
        ds.post();
    });
}

void TGetIncotermsDataModuleThread::GetOwnUslPost(const QString &text)
{
    data::DataSet &ds = cdsUslPostThread;
    readTable(ds, text, [&ds](const soap::TextTable &t, int r) {
        // Column 0 goes to IdEng and column 1 to IdUslPost. Swapping the two would compile and
        // run, since both are strings of the same size.
        const QString eng = t.fieldString(r, 0);
        const QString usl = t.fieldString(r, 1);
        ds.append();
        ds.field(UslPost::IdEng).setAsString(eng);
        ds.field(UslPost::IdUslPost).setAsString(usl);
        ds.post();
    });
}

void TGetIncotermsDataModuleThread::GetOwnFunds(const QString &text)
{
    data::DataSet &ds = cdsFundsThread;
    readTable(ds, text, [&ds](const soap::TextTable &t, int r) {
        // Read without a default, unlike the ids of the branches, acts and locations. The cells
        // are taken before append(), so a failure here would not leave a half-filled record
        // behind.
        const std::int32_t id = t.intField(r, 0);
        const QString name = t.fieldString(r, 1);
        ds.append();
        ds.field(Funds::IdF).setAsInteger(id);
        ds.field(Funds::NameF).setAsString(name);
        ds.post();
    });
}

void TGetIncotermsDataModuleThread::GetAllAct(const QString &text)
{
    data::DataSet &ds = cdsActThread;
    // Taken once before the loop, so the whole table is parsed with the same number format.
    const zd::Formats regional = zd::regionalFormats();
    readTable(ds, text, [&ds, &regional](const soap::TextTable &t, int r) {
        const std::int32_t id = t.intFieldDef(r, 0, 0);
        // The fallback is -1 rather than 0, which keeps an unreadable cell distinct from a real
        // value of 0.
        const double value = zd::StrToFloatDef(t.fieldString(r, 1), -1, regional);
        const QString str = t.fieldString(r, 2);
        ds.append();
        ds.field(Act::ID).setAsInteger(id);
        ds.field(Act::Value).setAsFloat(value);
        ds.field(Act::StrValue).setAsString(str);
        ds.post();
    });
}

void TGetIncotermsDataModuleThread::GetAllPriceStep(const QString &text, const TAppSettings &settings)
{
    data::DataSet &ds = cdsPriceStepThread;
    readTable(ds, text, [&ds, &settings](const soap::TextTable &t, int r) {
        // Parsed with the format from the application settings, not the regional one GetAllAct
        // uses, so the same text can be read differently by the two. An unreadable step becomes 0
        // and still gets a record.
        const double value = zd::StrToFloatDef(t.fieldString(r, 0), 0, settings.FFormatSettings);
        ds.append();
        ds.field(PriceStep::Value).setAsFloat(value);
        ds.post();
    });
}

void TGetIncotermsDataModuleThread::GetAllLocation(const QString &text)
{
    data::DataSet &ds = cdsLocationThread;
    readTable(ds, text, [&ds](const soap::TextTable &t, int r) {
        // Locations without a readable id all get 0, so the id alone does not guarantee a unique
        // record.
        const std::int32_t id = t.intFieldDef(r, 0, 0);
        const QString name = t.fieldString(r, 1);
        ds.append();
        ds.field(Location::ID).setAsInteger(id);
        ds.field(Location::Name).setAsString(name);
        ds.post();
    });
}

void TGetIncotermsDataModuleThread::GetOwnValutaFiltr(const QString &text)
{
    data::DataSet &ds = cdsValutaThread;
    // These two outlive the single row calls and carry the previous kept code from one row to the
    // next.
    QString last;
    bool any = false;
    readTable(ds, text, [&](const soap::TextTable &t, int r) {
        const QString code = t.fieldString(r, 0);
        // Drops a row only when its code repeats the one just before it: codes A, A, B, A give the
        // records A, B, A. A table must therefore arrive grouped by code for the result to be
        // unique. The flag is needed because last starts out empty, and a first row with an empty
        // code would otherwise pass for a repeat.
        if (any && code == last)
            return;
        const QString name =
            code == QLatin1String("000") ? QStringLiteral("Валюта заявки") : t.fieldString(r, 1);
        ds.append();
        ds.field(Valuta::CodeVal).setAsString(code);
        ds.field(Valuta::NameVal).setAsString(name);
        ds.post();
        last = code;
        any = true;
    });
}

void TGetIncotermsDataModuleThread::Getcountry(const QString &text)
{
    data::DataSet &ds = cdsCountryThread;
    // Repeated codes are kept here, in contrast to the currency reader.
    readTable(ds, text, [&ds](const soap::TextTable &t, int r) {
        const QString code = t.fieldString(r, 0);
        const QString name = t.fieldString(r, 1);
        ds.append();
        ds.field(Country::CodeCountry).setAsString(code);
        ds.field(Country::NameCountry).setAsString(name);
        ds.post();
    });
}
