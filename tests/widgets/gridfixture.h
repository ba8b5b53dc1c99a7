#pragma once

#include "db/connection.h"
#include "db/resultset.h"
#include "testbackends.h"
#include "testdb.h"
#include "widgets/messageservice.h"

#include <gtest/gtest.h>

#include <memory>

// A small embedded database for the drop-down and grid: a load table with an identity key,
// float columns, a text column, a yes/no column and a teacher key that a lookup list resolves.
class GridFixture : public ::testing::Test
{
protected:
    void SetUp() override;

    // The teachers list (id_teacher, t_fio), optionally narrowed by a WHERE clause.
    std::unique_ptr<ResultSet> teachers(const QString &where = {});
    // The load with persistent fields: id, teacher, fio (lookup), name, hours, extra, done and
    // the calculated total = hours + extra.
    std::unique_ptr<ResultSet> load(ResultSet &teacherList);

    QVariant stored(const QString &sql) { return con.scalar(sql); }

    TestDir dir;
    TestDatabase db{};
    Connection con;
    // No box is ever shown; errors and questions are recorded.
    MessageRecorder recorder;
};
