#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>

// Builds a database file of the embedded OLM server the size of a whole university, on the
// schema of the demo database, to measure the client's statements against: about 150
// departments, 3,000 teachers, 2,500 groups, 400,000 load records and 60,000 elective
// registrations at scale 1. The same seed and scale give the same data.
//
// Server logins of the result: olm_connect / Olm6Connect (the first connection of the demo's
// credentials file) and zelk_admin / AdmPass26, the working login of the program's user
// admin / Admin2026, who sees every department. Department N has the user kafN / KafN2026.
class UniversityGenerator
{
public:
    struct Options
    {
        QString path;
        std::uint32_t seed = 1;
        double scale = 1.0;
    };

    // Rows written, table by table, in the order they were filled.
    using Counts = QList<QPair<QString, qint64>>;

    explicit UniversityGenerator(Options options);

    // Replaces the file at the path. Throws DbError when the schema or a row is refused.
    Counts generate();

    // Academic years of the data: 2023/2024 to 2027/2028.
    static constexpr int kFirstYear = 23;
    static constexpr int kLastYear = 27;

private:
    Options mOptions;
};
