#pragma once

#include <QStringList>

class QWidget;

// Walks a window's accessibility tree as a screen reader does and lists every visible control or
// value that it could not name: no name of its own and no label pointing at it. Table cells are
// left to the grid's own tests. Each entry reads "role 'text' (object name)".
QStringList silentControls(QWidget *window);
