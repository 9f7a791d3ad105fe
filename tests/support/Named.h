#pragma once

// Controls reached by their object names, the names the screens give them: a test names what the
// trader works with, not the member a screen keeps it in, so the screens may recompose their
// panels without the tests following.

#include <QList>
#include <QObject>
#include <QString>
#include <gtest/gtest.h>
#include <string>

namespace zdtest {

// The one descendant of `root` that is a T named `name`. None, or more than one (a name the
// screens give twice needs a narrower root), is a failure that names it, and gives nullptr.
template<class T> T *named(const QObject *root, const QString &name)
{
    if (!root) {
        ADD_FAILURE() << "no root to find \"" << name.toStdString() << "\" under";
        return nullptr;
    }
    // By dynamic_cast: not every control class of the platform declares its meta-object.
    QList<T *> found;
    for (QObject *o : root->findChildren<QObject *>(name))
        if (auto *t = dynamic_cast<T *>(o))
            found.append(t);
    if (found.size() == 1)
        return found.front();
    ADD_FAILURE() << found.size() << " controls named \"" << name.toStdString()
                  << "\" of the type asked for under "
                  << (root->objectName().isEmpty() ? std::string(root->metaObject()->className())
                                                   : root->objectName().toStdString());
    return nullptr;
}

template<class T> T *named(const QObject *root, const char *name)
{
    return named<T>(root, QString::fromLatin1(name));
}

} // namespace zdtest
