#pragma once

#include <QString>

// The demo database a user asks for (`zelk --demo`, or the sign-in dialog's button when no
// credentials file is found): the embedded demo university and the credentials file that signs
// in to it, made once in the user's data folder (~/.local/share/ZELK/Data/), never beside an
// installed program, which the user may not write to. A build tree keeps its own demo beside
// the program (scripts/run.sh), which is found first.
namespace UserDemo {

// The user's data folder for the program.
QString folder();
// Data/OLM and Data/OLM.db in `folder`.
QString credentialsFile(const QString &folder);
QString databaseFile(const QString &folder);

// Makes the demo database and its credentials file in `folder` when they are missing. Throws
// Error when they cannot be written.
void make(const QString &folder);
// This run of the program signs in with the demo's credentials file and its embedded server
// opens the demo's database (the settings Credentials/File and Embedded/Database).
void use(const QString &folder);

} // namespace UserDemo
