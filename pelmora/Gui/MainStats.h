#pragma once
// The Statistics page: signal, SNR, network rate and throughput, the counter reset, two
// utilisation charts fed by the poller's samples (present, but not shown), and "Advanced",
// which opens the link's history.
#include <QPointer>
#include <QVector>
#include <atomic>

#include "HistoryWindow.h"
#include "PropertyPage.h"
#include "StatsPageVars.h"
#include "StatsPointSink.h"
#include "WidgetControlContainer.h"
#include "ui_MainStats.h"

class CPelmoraApp;
class QChartView;
class QLineSeries;

class CMainStats : public PropertyPage, public StatsPointSink {
    Q_OBJECT

public:
    enum Chart { kReceiveChart = 0, kTransmitChart = 1, kChartCount = 2 };
    static constexpr int kReceiveChartId = 1151;
    static constexpr int kTransmitChartId = 1152;
    static constexpr int kResetButtonId = 1166;
    static constexpr int kAdvancedButtonId = 1143;
    static constexpr int kChartPoints = 20;
    static constexpr double kChartMaximum = 1000.0;

    explicit CMainStats(CPelmoraApp& app, QWidget* parent = nullptr);
    ~CMainStats() override;

    void Refresh();
    // Replays the whole ring into the charts while the page is detached from the poller.
    void UpdateCharts();
    // Attaches or detaches the page as the poller's receiver of samples.
    bool SetStatsPage(bool attach, bool clear);
    void OnReset();
    // Shows the history window, made on first use, and brings it to the front.
    void OnAdvanced();
    // Null until "Advanced" was first pressed.
    CHistoryWindow* HistoryWindow() const { return m_history; }

    // On the poller thread inside the statistics section, or on this page's thread during a
    // replay; the charts themselves change on the page's thread.
    void AddPoint(int slot, int receiveUtilisation, int transmitUtilisation) override;

    WidgetControlContainer& Controls() { return m_controls; }
    // The values a chart shows, oldest first.
    QVector<double> ChartValues(Chart chart) const;
    QChartView* ChartView(Chart chart) const;
    int PointsAdded() const { return m_pointsAdded; }

protected:
    void OnInitDialog() override;
    void OnSetActive() override;
    void OnKillActive() override;

private:
    void SetUpChart(Chart chart);
    void AppendToChart(Chart chart, bool clearFirst, double value);

    CPelmoraApp& m_app;
    Ui::MainStats m_ui;
    WidgetControlContainer m_controls;
    CStatsPageVars m_vars;
    QLineSeries* m_series[kChartCount] = {nullptr, nullptr};
    QVector<double> m_values[kChartCount];
    // Written by the poller inside the statistics section and by a replay on the page's thread
    // while the page is detached.
    std::atomic<int> m_pointsAdded{0};
    std::atomic<int> m_position{0};
    bool m_initialised = false;
    QPointer<CHistoryWindow> m_history;
};
