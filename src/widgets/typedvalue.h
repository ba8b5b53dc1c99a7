#pragma once

#include "base/fieldtype.h"

#include <QString>
#include <QVariant>

#include <optional>

// What a user typed into a number cell, read before anything is stored: a number in the Russian
// manner or with a point ("40,5", "40.5"), a whole number where the column is whole, and within
// the column's range. Nothing typed is ever stored altered: a value that does not fit is refused
// with a message that names the column by its caption.
struct TypedNumberRule
{
    FieldType type = FieldType::Float;
    // The range a value must fall in; by default the field type's own.
    std::optional<double> minimum;
    std::optional<double> maximum;

    double lowest() const;
    double highest() const;
};

struct TypedNumber
{
    QVariant value;  // null for empty text; else an int, a qint64 or a double, as the type wants
    QString refusal; // empty when the text was read; else the message for the user
};

// Reads `text` typed into the column captioned `caption`.
TypedNumber readTypedNumber(const QString &text, const TypedNumberRule &rule,
                            const QString &caption);

// The checks of a number once read: a whole number where the column is whole, within the range.
// Empty when it fits; else the message, naming the column and the value as `shown`. A value put
// back by undo or redo passes them again.
QString typedNumberRefusal(double value, const TypedNumberRule &rule, const QString &caption,
                           const QString &shown);
