#pragma once

struct BenchContext;

// calendar_paint: 车辆排班's month over every car, laid into its model and painted.
// calendar_read, ui_stall_calendar: the window reading that month on its worker, against the
// schedule's own read; report_window, ui_stall_report_window: 营业收入 by day over the last year
// in its window, against the report's own read. With a server, the same on QPSQL and psqlODBC.
void runCalendarBenchmark(BenchContext& ctx);
