#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "data/Schema.h"
#include "util/Result.h"

class Database;
struct SchemaReport;

// What a step's own check found before its script runs.
struct StepPlan {
    // Statements of the script that contain one of these texts are left out this time.
    QStringList skip;
    // For the administrator: rows that keep a rule from being set up, and the like.
    QStringList notices;
};

// Step N takes a database from version N-1 to N with schema/upgrade-N-<dialect>.sql. A step
// may look at the database first (step 1 lists rows that break a unique rule).
struct UpgradeStep {
    int version = 0;
    std::function<Result<StepPlan>(Database&, const SchemaReport&)> plan;
};

// The steps in order; a new one is a script per dialect plus a line here.
const QList<UpgradeStep>& upgradeSteps();

// The shipped script of a step, as the administrator finds it next to the program.
QString upgradeScriptName(int version, const QString& dialect);
// Its text, built into the program; empty when there is none.
QString upgradeScriptText(int version, const QString& dialect);

// Where a connection's schema stands after the check and the upgrade.
struct SchemaStatus {
    int version = 0;
    QStringList notices;  // for the administrator; the program keeps working
};

// The check and the upgrade, before the login: fails when the program must not work on the
// database (objects missing, a newer version, a step that cannot run, as for a login without
// the right to alter tables), with the message that says why, which scripts to run and who may
// run them; the database then stays at the last version reached. `progress` hears one line per
// step as it starts.
// `upTo` stops after that version's step (a test's way to an older database).
Result<SchemaStatus> prepareSchema(Database& db,
                                   const std::function<void(const QString&)>& progress = {},
                                   int upTo = schema::kSchemaVersion);
