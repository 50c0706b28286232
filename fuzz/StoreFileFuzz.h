#pragma once

// The promises of a store that keeps a list in one JSON file, checked over any
// bytes found in that file: a load always leaves a list to work with; a file
// that could not be used is not touched by the load and is set aside whole by
// the next save; a file that could be used reads back, once saved, as the same
// list.
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace vesperon::fuzz {

// The stores keep a choice or two in the settings: those go to a folder of
// the run's own, never the home of whoever runs the fuzzer. Before startQt().
inline void isolateSettings()
{
    static QTemporaryDir home;
    check(home.isValid(), "no temporary folder");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// `Store` is made as makeStore(path); list(store) gives its list.
template <typename MakeStore, typename List>
void checkStoreFile(const QByteArray& input, const QString& fileName, MakeStore makeStore, List list)
{
    QTemporaryDir dir;
    check(dir.isValid(), "no temporary folder");
    const QString path = dir.filePath(fileName);
    QFile file(path);
    check(file.open(QIODevice::WriteOnly) && file.write(input) == input.size(), "the store file was not written");
    file.close();

    auto store = makeStore(path);
    store->load();
    check(!list(*store).isEmpty(), "a load left no list");
    if (store->isUnreadable()) {
        check(fileBytes(path) == input, "loading changed a file it could not use");
        store->save();
        const QString aside = QFileInfo(path).completeBaseName() + QStringLiteral(".unreadable.json");
        check(fileBytes(dir.filePath(aside)) == input, "the unusable file was not kept whole beside the new one");
    } else {
        store->save();
    }
    auto again = makeStore(path);
    again->load();
    check(!again->isUnreadable(), "a saved file does not read");
    check(list(*again) == list(*store), "a saved list reads back different");
}

} // namespace vesperon::fuzz
