#include "client/core/ZDGetIncotermsDataModuleThread.h"

#include "client/core/ZDAppSettings.h"
#include "platform/soap/TextTable.h"
#include "platform/sys/Formats.h"

using data::FieldType;

namespace {

// Reads every row of `text` into `ds` with `row`, inside one suspension of the views.
template<class RowReader> void readTable(data::DataSet &ds, const QString &text, RowReader row)
{
    if (text.isEmpty())
        return;
    const soap::TextTable t(text);
    data::ControlsDisabled quiet(ds);
    for (int r = 0; r < t.rowCount(); ++r)
        row(t, r);
    ds.first();
}

} // namespace

void TGetIncotermsDataModuleThread::DefineTraderClients(data::DataSet &ds)
{
    ds.addField(QStringLiteral("CodeClient"), FieldType::String, 20);
    ds.addField(QStringLiteral("NameClient"), FieldType::String, 500);
}

void TGetIncotermsDataModuleThread::DefineClientBranches(data::DataSet &ds)
{
    ds.addField(QStringLiteral("CodeClient"), FieldType::String, 20);
    ds.addField(QStringLiteral("BranchID"), FieldType::Integer);
    ds.addField(QStringLiteral("BranchName"), FieldType::String, 500);
}

void TGetIncotermsDataModuleThread::DefineUslPost(data::DataSet &ds)
{
    ds.addField(QStringLiteral("IdUslPost"), FieldType::String, 30);
    ds.addField(QStringLiteral("IdEng"), FieldType::String, 30);
}

void TGetIncotermsDataModuleThread::DefineFunds(data::DataSet &ds)
{
    ds.addField(QStringLiteral("IdF"), FieldType::Integer);
    ds.addField(QStringLiteral("NameF"), FieldType::String, 250);
}

void TGetIncotermsDataModuleThread::DefineAct(data::DataSet &ds)
{
    ds.addField(QStringLiteral("ID"), FieldType::Integer);
    ds.addField(QStringLiteral("Value"), FieldType::Float);
    ds.addField(QStringLiteral("StrValue"), FieldType::String, 32);
}

void TGetIncotermsDataModuleThread::DefinePriceStep(data::DataSet &ds)
{
    ds.addField(QStringLiteral("Value"), FieldType::Float);
}

void TGetIncotermsDataModuleThread::DefineLocation(data::DataSet &ds)
{
    ds.addField(QStringLiteral("ID"), FieldType::Integer);
    ds.addField(QStringLiteral("Name"), FieldType::String, 255);
}

void TGetIncotermsDataModuleThread::DefineValuta(data::DataSet &ds)
{
    ds.addField(QStringLiteral("CodeVal"), FieldType::String, 20);
    ds.addField(QStringLiteral("NameVal"), FieldType::String, 20);
}

void TGetIncotermsDataModuleThread::DefineCountry(data::DataSet &ds)
{
    ds.addField(QStringLiteral("CodeCountry"), FieldType::String, 20);
    ds.addField(QStringLiteral("NameCountry"), FieldType::String, 200);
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
    readTable(ds, text, [&ds](const soap::TextTable &t, int r) {
        const QString code = t.fieldString(r, 0);
        const QString name = code + QStringLiteral("  ") + t.fieldString(r, 1);
        ds.append();
        ds.fieldByName(QStringLiteral("CodeClient")).setAsString(code);
        ds.fieldByName(QStringLiteral("NameClient")).setAsString(name);
        ds.post();
    });
}

void TGetIncotermsDataModuleThread::GetOwnClientBranches(const QString &text)
{
    data::DataSet &ds = cdsClientBranchesThread;
    readTable(ds, text, [&ds](const soap::TextTable &t, int r) {
        const QString code = t.fieldString(r, 0);
        const std::int32_t id = t.intFieldDef(r, 1, 0);
        const QString name = t.fieldString(r, 2);
        ds.append();
        ds.fieldByName(QStringLiteral("CodeClient")).setAsString(code);
        ds.fieldByName(QStringLiteral("BranchID")).setAsInteger(id);
        ds.fieldByName(QStringLiteral("BranchName")).setAsString(name);
        ds.post();
    });
}

void TGetIncotermsDataModuleThread::GetOwnUslPost(const QString &text)
{
    data::DataSet &ds = cdsUslPostThread;
    readTable(ds, text, [&ds](const soap::TextTable &t, int r) {
        const QString eng = t.fieldString(r, 0);
        const QString usl = t.fieldString(r, 1);
        ds.append();
        ds.fieldByName(QStringLiteral("IdEng")).setAsString(eng);
        ds.fieldByName(QStringLiteral("IdUslPost")).setAsString(usl);
        ds.post();
    });
}

void TGetIncotermsDataModuleThread::GetOwnFunds(const QString &text)
{
    data::DataSet &ds = cdsFundsThread;
    readTable(ds, text, [&ds](const soap::TextTable &t, int r) {
        const std::int32_t id = t.intField(r, 0);
        const QString name = t.fieldString(r, 1);
        ds.append();
        ds.fieldByName(QStringLiteral("IdF")).setAsInteger(id);
        ds.fieldByName(QStringLiteral("NameF")).setAsString(name);
        ds.post();
    });
}

void TGetIncotermsDataModuleThread::GetAllAct(const QString &text)
{
    data::DataSet &ds = cdsActThread;
    const zd::Formats regional = zd::regionalFormats();
    readTable(ds, text, [&ds, &regional](const soap::TextTable &t, int r) {
        const std::int32_t id = t.intFieldDef(r, 0, 0);
        const double value = zd::StrToFloatDef(t.fieldString(r, 1), -1, regional);
        const QString str = t.fieldString(r, 2);
        ds.append();
        ds.fieldByName(QStringLiteral("ID")).setAsInteger(id);
        ds.fieldByName(QStringLiteral("Value")).setAsFloat(value);
        ds.fieldByName(QStringLiteral("StrValue")).setAsString(str);
        ds.post();
    });
}

void TGetIncotermsDataModuleThread::GetAllPriceStep(const QString &text, const TAppSettings &settings)
{
    data::DataSet &ds = cdsPriceStepThread;
    readTable(ds, text, [&ds, &settings](const soap::TextTable &t, int r) {
        const double value = zd::StrToFloatDef(t.fieldString(r, 0), 0, settings.FFormatSettings);
        ds.append();
        ds.fieldByName(QStringLiteral("Value")).setAsFloat(value);
        ds.post();
    });
}

void TGetIncotermsDataModuleThread::GetAllLocation(const QString &text)
{
    data::DataSet &ds = cdsLocationThread;
    readTable(ds, text, [&ds](const soap::TextTable &t, int r) {
        const std::int32_t id = t.intFieldDef(r, 0, 0);
        const QString name = t.fieldString(r, 1);
        ds.append();
        ds.fieldByName(QStringLiteral("ID")).setAsInteger(id);
        ds.fieldByName(QStringLiteral("Name")).setAsString(name);
        ds.post();
    });
}

void TGetIncotermsDataModuleThread::GetOwnValutaFiltr(const QString &text)
{
    data::DataSet &ds = cdsValutaThread;
    QString last;
    bool any = false;
    readTable(ds, text, [&](const soap::TextTable &t, int r) {
        const QString code = t.fieldString(r, 0);
        if (any && code == last)
            return;
        const QString name =
            code == QLatin1String("000") ? QStringLiteral("Валюта заявки") : t.fieldString(r, 1);
        ds.append();
        ds.fieldByName(QStringLiteral("CodeVal")).setAsString(code);
        ds.fieldByName(QStringLiteral("NameVal")).setAsString(name);
        ds.post();
        last = code;
        any = true;
    });
}

void TGetIncotermsDataModuleThread::Getcountry(const QString &text)
{
    data::DataSet &ds = cdsCountryThread;
    readTable(ds, text, [&ds](const soap::TextTable &t, int r) {
        const QString code = t.fieldString(r, 0);
        const QString name = t.fieldString(r, 1);
        ds.append();
        ds.fieldByName(QStringLiteral("CodeCountry")).setAsString(code);
        ds.fieldByName(QStringLiteral("NameCountry")).setAsString(name);
        ds.post();
    });
}
