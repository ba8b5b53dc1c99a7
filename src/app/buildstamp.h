#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// When the program was built, for the version label of the sign-in dialog.

// The time stamp of a 32-bit Windows PE image's resource directory: the `.rsrc` section's (or,
// if there is none, the last section's) directory header carries it as an MS-DOS date-time,
// which the resource compiler writes at build time. nullopt when the file is not a PE image,
// is cut short, or the stamp is 0 or not a valid MS-DOS date-time. The file is opened for
// reading only, so a running program can read its own image.
std::optional<QDateTime> peResourceTimeStamp(const QString &path);

// When this copy of buildstamp.cpp was compiled (from __DATE__ and __TIME__), in local time.
// It reflects the build that compiled this file, not necessarily the final link.
QDateTime compiledTimeStamp();

// The program's resource time stamp when it is a PE image that has one, else
// compiledTimeStamp().
QDateTime buildTimeStamp(const QString &programPath);

// `format` without its time-zone fields ('t', outside quotes) and the spaces that separated
// them: the label shows the clock time only.
QString withoutTimeZone(const QString &format);

// "V.<version>   [ <stamp> ]": the date in the locale's short date format, then the time in its
// long time format (without a time zone); the time is left out when it is exactly midnight.
QString versionLabelText(int version, const QDateTime &stamp, const QLocale &locale);
