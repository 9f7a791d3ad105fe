/*
 * Each Execute counts its call and then gives a preset result, which for the board is fixed at
 * success. The path loader and the login fill their output fields only when they succeed, so a
 * refusal leaves the earlier values standing. Tests set the public fields before the chain runs
 * and read the counters afterwards.
 */
#pragma once

#include "components/AccessComponents.h"

#include <functional>

// Access components that answer from a script, for the start-up chain's tests.
struct FakePathLoader : TPathLoaderComponent
{
    bool result = true;
    QStringList paths;
    QString menu = QStringLiteral("Основной сервер");
    int executed = 0;
    std::function<void()> onExecute;
    bool Execute() override
    {
        ++executed;
        // Runs before the result is looked at, so the callback can still change the result or the
        // paths of this very call.
        if (onExecute)
            onExecute();
        if (!result)
            return false;
        MenuCaption = menu;
        Paths = paths;
        // An empty list gives an empty base path here, not an out-of-range access.
        BasePath = paths.value(0);
        return true;
    }
};

struct FakeUpdate : TUpdateComponent
{
    int result = 0;
    int executed = 0;
    QString preparedFor;
    std::function<void()> onExecute;
    bool PrepareFiles(const QString &strAppPath) override
    {
        preparedFor = strAppPath;
        return true;
    }
    int Execute() override
    {
        ++executed;
        if (onExecute)
            onExecute();
        return result;
    }
};

struct FakeLogin : TClientLoginComponent
{
    bool result = true;
    int executed = 0;
    // Who logs in: the demo trader unless a test says otherwise.
    std::int32_t trader = 101;
    std::int32_t firm = 11;
    std::int32_t role = 1;
    bool Execute() override
    {
        ++executed;
        if (!result)
            return false;
        SessionKey = QStringLiteral("ключ-сессии");
        TraderID = trader;
        FirmID = firm;
        Role = role;
        return true;
    }
};

struct FakeBoard : TMessageBoardComponent
{
    int executed = 0;
    bool Execute() override
    {
        ++executed;
        return true;
    }
};
