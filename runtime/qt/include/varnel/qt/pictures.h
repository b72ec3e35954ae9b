#pragma once

#include <QIcon>
#include <QSize>
#include <QString>
#include <QStringList>

namespace varnel::qt {

// The pictures of picture buttons, drawn by the program itself: first, previous, search,
// next, last, add, change, delete, sort, save, print, help, exit. An unknown name gives a
// plain question mark, so that a card naming a picture we lack still shows a button.
QIcon picture_icon(const QString& name, QSize size);
QStringList picture_names();

}  // namespace varnel::qt
