#include "ListBenchmarks.h"

#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>

#include "BenchContext.h"
#include "Measure.h"
#include "ScreenOpener.h"
#include "ServerData.h"
#include "data/Database.h"
#include "gui/browse/ListScreen.h"
#include "gui/browse/ListScreenConfig.h"
#include "gui/util/WindowHelpers.h"
#include "lists/ListModel.h"
#include "lists/read/ListLoader.h"
#include "lists/storage/ListData.h"
#include "util/NumberText.h"

namespace {

constexpr int kFirstRows = 100;

// Where a load is measured: the backend the screens read through, and its anchor.
struct LoadTarget {
    QString suffix;  // "" for SQLite, "_psql", "_odbc"
    std::function<double(const QString& sql, const QVariantList& values)> anchorMs;
    std::function<int(const QString& sql, const QVariantList& values)> anchorRows;
};

void loadOne(const BenchContext& ctx, ScreenOpener& opener, const LoadTarget& target,
             const QString& which, const ListScreenConfig& config) {
    const QString name = which + target.suffix;
    if (!ctx.loadLines.match(QStringLiteral("load_") + name).hasMatch()) return;
    Database& db = CurrentDb();
    const int expected = expectedRows(db, config);
    if (config.name.isEmpty() || expected < 0) {
        failLine(ctx, QStringLiteral("load_") + name, QStringLiteral("no such screen or query"));
        return;
    }
    const QString sql = db.expand(config.statement);
    // The anchor must have read the same rows as the screen, or the comparison means nothing.
    const int anchorRows = target.anchorRows(sql, config.values);
    if (anchorRows >= 0 && anchorRows != expected) {
        failLine(ctx, QStringLiteral("load_") + name,
                 QStringLiteral("the anchor printed %1 rows, the query has %2")
                     .arg(anchorRows)
                     .arg(expected));
        return;
    }
    std::vector<double> loaded, first, stall, shell, shellFirst;
    for (int i = 0; i < ctx.runs; ++i) {
        ListScreen* screen = nullptr;
        const ScreenTiming t = opener.open(config, expected, &screen);
        const int shown = screen->model()->rowCount();
        opener.close(screen);
        if (shown != expected) {
            failLine(ctx, QStringLiteral("load_") + name,
                     QStringLiteral("the screen shows %1 rows, the query has %2")
                         .arg(shown)
                         .arg(expected));
            return;
        }
        loaded.push_back(t.loadedMs);
        first.push_back(t.firstRowsMs);
        stall.push_back(t.longestStallMs);
        shell.push_back(target.anchorMs(sql, config.values));
        shellFirst.push_back(
            target.anchorMs(sql + QStringLiteral(" limit %1").arg(kFirstRows), config.values));
    }
    std::fprintf(stderr, "load_%s: %d rows\n", qPrintable(name), expected);
    bench::printLine(QStringLiteral("load_") + name, bench::median(loaded), bench::median(shell));
    bench::printLine(QStringLiteral("first_rows_") + name, bench::median(first),
                     bench::median(shellFirst));
    bench::printLine(QStringLiteral("ui_stall_") + name, bench::median(stall), -1);
}

void loadAll(const BenchContext& ctx, ScreenOpener& opener, const LoadTarget& target) {
    loadOne(ctx, opener, target, QStringLiteral("rental_list"),
            screenConfig(QStringLiteral("frm租车Manage")));
    loadOne(ctx, opener, target, QStringLiteral("contracts"), allContractsConfig());
    loadOne(ctx, opener, target, QStringLiteral("query"), screenConfig(QStringLiteral("frmFind")));
}

// Resets the screen to every row, unfiltered and unsorted, outside the timed part.
void resetList(const LoadedList& list) {
    list.screen->model()->setListData(list.data);
    waitForPaint(list.screen->grid()->viewport());
}

double repaintMs(const LoadedList& list) {
    const double start = bench::nowMs();
    waitForPaint(list.screen->grid()->viewport());
    return bench::nowMs() - start;
}

// Waits until the screen has applied its sort or filter (it may compute it on a worker), and
// returns the longest time the event loop did not run meanwhile.
double waitApplied(ListScreen* screen) {
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(2);
    double last = bench::nowMs(), longest = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = bench::nowMs();
        longest = std::max(longest, now - last);
        last = now;
        if (!screen->isBusy()) loop.quit();
    });
    tick.start();
    if (screen->isBusy()) loop.exec();
    return longest;
}

// One operation as the clerk starts it on the screen, timed until the grid's model has its
// result, and until the grid has painted it ("name_shown"), both against the plain loop
// `anchor`; "ui_stall_name" is the longest the window did not answer meanwhile.
void onScreen(const LoadedList& list, const QString& name, int runs,
              const std::function<void()>& operation, const std::function<double()>& anchor) {
    std::vector<double> model, shown, plain, stall;
    for (int i = 0; i < runs; ++i) {
        resetList(list);
        const double start = bench::nowMs();
        operation();
        const double started = bench::nowMs() - start;  // the click itself, on the window's thread
        const double stalled = std::max(started, waitApplied(list.screen));
        model.push_back(bench::nowMs() - start);
        waitForPaint(list.screen->grid()->viewport());
        shown.push_back(bench::nowMs() - start);
        stall.push_back(stalled);
        plain.push_back(anchor());
    }
    const double floor = bench::median(plain);
    bench::printLine(name, bench::median(model), floor);
    bench::printLine(name + QStringLiteral("_shown"), bench::median(shown), floor);
    bench::printLine(QStringLiteral("ui_stall_") + name, bench::median(stall), -1);
}

// The screen's own actions: a header click (ascending each time) and the filter row.
void clickHeader(ListScreen* screen, int column) {
    screen->findChild<QPushButton*>(QStringLiteral("cmdPrint"))
        ->setProperty(kTagProperty, QString());
    screen->DG_HeadClick(column);
}

void filterOnScreen(ListScreen* screen, const QString& column, const QString& value) {
    auto* chooser = screen->findChild<QComboBox*>(QStringLiteral("Combo1"));
    chooser->setCurrentIndex(chooser->findText(column));  // the query screen's is a fixed list
    screen->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(value);
    screen->cmdFilter_Click();
}

struct TextValues {
    std::vector<QString> texts;
    std::vector<char> nulls;
};

TextValues textValues(const ListData& data, int column) {
    // Copied out of the list's own storage into one QString a cell: the plain loop's data.
    const ListData::Column& c = data.column(column);
    TextValues values;
    values.texts.reserve(size_t(data.rowCount()));
    for (int r = 0; r < data.rowCount(); ++r)
        values.texts.push_back(data.textView(r, column).toString());
    values.nulls.assign(c.nulls.begin(), c.nulls.end());
    return values;
}

std::vector<double> realValues(const ListData& data, int column) {
    const ListData::Column& c = data.column(column);
    std::vector<double> values(c.reals.begin(), c.reals.end());
    for (size_t i = 0; i < values.size(); ++i) {
        if (c.nulls[i]) values[i] = -std::numeric_limits<double>::infinity();
    }
    return values;
}

void reportMismatch(const char* what, size_t ours, size_t anchor) {
    if (ours != anchor)
        std::fprintf(stderr, "%s: the screen shows %zu rows, the plain loop finds %zu\n", what,
                     ours, anchor);
}

}  // namespace

void runLoadBenchmarks(BenchContext& ctx, ScreenOpener& opener) {
    LoadTarget sqlite{QString(),
                      [&](const QString& sql, const QVariantList& values) {
                          return bench::sqliteShellMs(ctx.sqliteShell, ctx.dbPath, sql, values);
                      },
                      [&](const QString& sql, const QVariantList& values) {
                          return bench::sqliteShellRows(ctx.sqliteShell, ctx.dbPath, sql, values);
                      }};
    loadAll(ctx, opener, sqlite);
    if (!ctx.hasServer()) return;

    // The screens read through CurrentDb()'s settings: the server's for these lines.
    for (const ConnectionSettings& settings : {ctx.psql, ctx.odbc}) {
        auto db = std::make_unique<Database>(settings);
        const bool odbc = settings.backend == ConnectionSettings::Backend::Odbc;
        const QString suffix = odbc ? QStringLiteral("_odbc") : QStringLiteral("_psql");
        if (const Result<> opened = db->open(); !opened) {
            failLine(ctx, QStringLiteral("load") + suffix, opened.failure().text);
            continue;
        }
        setCurrentDb(std::move(db));
        LoadTarget server{suffix,
                          [&](const QString& sql, const QVariantList& values) {
                              return bench::psqlShellMs(ctx.psqlShell, ctx.psql, sql, values);
                          },
                          [&](const QString& sql, const QVariantList& values) {
                              return bench::psqlShellRows(ctx.psqlShell, ctx.psql, sql, values);
                          }};
        loadAll(ctx, opener, server);
    }
    ConnectionSettings back;
    back.database = ctx.dbPath;
    setCurrentDb(std::make_unique<Database>(back));
    ctx.db = &CurrentDb();
    static_cast<void>(ctx.db->open());  // the file the lines above were read beside
}

LoadedList openQueryScreen(const BenchContext& ctx, ScreenOpener& opener) {
    const ListScreenConfig config = screenConfig(QStringLiteral("frmFind"));
    LoadedList list;
    auto loaded = ListLoader::load(*ctx.db, config.statement, config.values);
    if (!loaded.ok()) {
        std::fprintf(stderr, "query screen: %s\n", qPrintable(loaded.failure().text));
        return list;
    }
    list.data = *loaded;
    opener.open(config, list.data->rowCount(), &list.screen);
    return list;
}

void runFilterSortBenchmarks(const BenchContext& ctx, const LoadedList& list) {
    const char* names[] = {"filter_text",      "filter_text_dictionary", "filter_number",
                           "sort_text",        "sort_text_id",           "sort_text_unique",
                           "sort_text_digits", "sort_text_dictionary",   "sort_number"};
    if (!list.screen) {
        for (const char* name : names) bench::printLine(QString::fromLatin1(name), -1, -1);
        return;
    }
    ListModel* model = list.screen->model();
    const ListData& data = *list.data;
    const int n = data.rowCount();
    // Plain text (a name almost every customer has of their own), the customer's display text
    // (plain, long), the contract number (digits, one a row), the customer's phone (digits, one
    // a customer), a dictionary text (a thousand plates) and a number.
    const int nameColumn = data.columnIndex(QStringLiteral("客户名称"));
    const int idColumn = data.columnIndex(QStringLiteral("客户ID"));
    const int contractColumn = data.columnIndex(QStringLiteral("合同编号"));
    const int phoneColumn = data.columnIndex(QStringLiteral("电话"));
    const int modelColumn = data.columnIndex(QStringLiteral("车辆名称"));
    const int plateColumn = data.columnIndex(QStringLiteral("车牌ID"));
    const int feeColumn = data.columnIndex(QStringLiteral("租车费用"));
    if (nameColumn < 0 || idColumn < 0 || contractColumn < 0 || phoneColumn < 0 ||
        modelColumn < 0 || plateColumn < 0 || feeColumn < 0 || n == 0) {
        std::fprintf(stderr, "query screen: columns missing or no rows\n");
        return;
    }
    const auto kind = [&](int column) {
        return data.column(column).texts.isDictionary() ? "dictionary" : "plain";
    };
    std::fprintf(stderr,
                 "%d rows; 客户名称 %s, 客户ID %s, 合同编号 %s, 电话 %s, 车辆名称 %s, 车牌ID %s\n",
                 n, kind(nameColumn), kind(idColumn), kind(contractColumn), kind(phoneColumn),
                 kind(modelColumn), kind(plateColumn));

    {
        resetList(list);
        std::vector<double> r;
        for (int i = 0; i < 5; ++i) r.push_back(repaintMs(list));
        std::fprintf(stderr, "the grid repainting alone: %.2f ms\n", bench::median(r));
    }
    const auto filterLine = [&](const QString& line, int column, const QString& needle) {
        // The value has no letter case, so a case-sensitive search is the cheapest correct loop.
        const TextValues values = textValues(data, column);
        size_t anchorCount = 0;
        onScreen(
            list, line, ctx.runs,
            [&] { filterOnScreen(list.screen, data.columnName(column), needle); },
            [&] {
                const double start = bench::nowMs();
                std::vector<int> rows;
                for (int i = 0; i < n; ++i) {
                    if (!values.nulls[size_t(i)] && values.texts[size_t(i)].contains(needle))
                        rows.push_back(i);
                }
                anchorCount = rows.size();
                return bench::nowMs() - start;
            });
        reportMismatch(qPrintable(line), size_t(model->rowCount()), anchorCount);
    };
    filterLine(QStringLiteral("filter_text"), nameColumn, QStringLiteral("王"));
    filterLine(QStringLiteral("filter_text_dictionary"), modelColumn, QStringLiteral("丰田"));

    const std::vector<double> fees = realValues(data, feeColumn);
    const double wanted = fees[size_t(n / 3)];
    const QString typed = numberText(wanted);
    size_t anchorCount = 0;
    onScreen(
        list, QStringLiteral("filter_number"), ctx.runs,
        [&] { filterOnScreen(list.screen, data.columnName(feeColumn), typed); },
        [&] {
            const double start = bench::nowMs();
            std::vector<int> rows;
            for (int i = 0; i < n; ++i) {
                if (fees[size_t(i)] == wanted) rows.push_back(i);
            }
            anchorCount = rows.size();
            return bench::nowMs() - start;
        });
    reportMismatch("filter_number", size_t(model->rowCount()), anchorCount);

    const auto sortLine = [&](const QString& line, int column) {
        const TextValues values = textValues(data, column);
        onScreen(
            list, line, ctx.runs, [&] { clickHeader(list.screen, column); },
            [&] {
                const double start = bench::nowMs();
                std::vector<int> rows(static_cast<size_t>(n));
                std::iota(rows.begin(), rows.end(), 0);
                std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
                    return values.texts[size_t(a)] < values.texts[size_t(b)];
                });
                return bench::nowMs() - start;
            });
    };
    sortLine(QStringLiteral("sort_text"), nameColumn);
    sortLine(QStringLiteral("sort_text_id"), idColumn);
    sortLine(QStringLiteral("sort_text_unique"), contractColumn);
    sortLine(QStringLiteral("sort_text_digits"), phoneColumn);
    sortLine(QStringLiteral("sort_text_dictionary"), plateColumn);

    onScreen(
        list, QStringLiteral("sort_number"), ctx.runs, [&] { clickHeader(list.screen, feeColumn); },
        [&] {
            const double start = bench::nowMs();
            std::vector<int> rows(static_cast<size_t>(n));
            std::iota(rows.begin(), rows.end(), 0);
            std::stable_sort(rows.begin(), rows.end(),
                             [&](int a, int b) { return fees[size_t(a)] < fees[size_t(b)]; });
            return bench::nowMs() - start;
        });
    resetList(list);
}
