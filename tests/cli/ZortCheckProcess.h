#pragma once

// Runs the built zort-check (ZORT_CHECK_EXE) as a user would, for the command-line tests.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>
#include <string>

namespace zort::test {

struct Outcome
{
    int status = -1;
    std::string out;
    std::string err;
};

// Runs zort-check under Russian regional settings, so that dates are "dd.MM.yyyy" and times
// "HH:mm:ss".
inline Outcome zortCheck(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "ru_RU.UTF-8");
    environment.insert("LANG", "ru_RU.UTF-8");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZORT_CHECK_EXE), arguments);
    Outcome run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "zort-check did not finish normally: "
                      << process.errorString().toStdString();
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

} // namespace zort::test
