#pragma once
// The link's last ten minutes: signal and signal-to-noise ratio on one chart, receive and
// transmit throughput on another, over one time axis: the two plot areas are kept aligned, so a
// minute falls at the same place in both. A modeless window that the Statistics page's
// "Advanced" button opens; while shown it redraws from the application's link history every
// second. It reads only that history, never the adapter, so opening it cannot wait on a stalled
// adapter. Only what was measured is drawn: a period without a link is a gap in every line.
#include <QDialog>
#include <QList>
#include <QMargins>
#include <QPointF>
#include <initializer_list>

#include "LinkHistory.h"

class CPelmoraApp;
class QChart;
class QChartView;
class QLineSeries;
class QTimer;
class QValueAxis;

class CHistoryWindow : public QDialog {
    Q_OBJECT

public:
    enum Series { kSignalSeries = 0, kSnrSeries, kReceiveSeries, kTransmitSeries, kSeriesCount };
    static constexpr const char* kTitle = "Link History";
    static constexpr int kRedrawMs = 1000;

    explicit CHistoryWindow(CPelmoraApp& app, QWidget* parent = nullptr);

    // Draws the history as it is now.
    void Redraw();
    // The points a series shows, every piece in order: minutes before now, value.
    QList<QPointF> Points(Series series) const;
    // The pieces of a series' line, in order; each gap in the link ends one.
    QList<QList<QPointF>> Pieces(Series series) const;
    QChartView* SignalChart() const { return m_signalView; }
    QChartView* ThroughputChart() const { return m_throughputView; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // One line of a chart: the series it draws and the value axis it reads against.
    struct ChartLine {
        Series series;
        const char* name;
        QValueAxis* axis;
    };
    // Where a series is drawn: its chart, its axes, and one line per piece (the first names the
    // series in the legend).
    struct SeriesLines {
        QChart* chart = nullptr;
        QValueAxis* time = nullptr;
        QValueAxis* values = nullptr;
        QList<QLineSeries*> pieces;
    };

    // A chart over the time axis with these lines; the lines' first value axis goes on the
    // left, a second one on the right.
    QChartView* MakeChart(const QString& title, std::initializer_list<ChartLine> lines);
    QChartView* MakeSignalChart();
    QChartView* MakeThroughputChart();
    QValueAxis* MakeTimeAxis();
    // The line of a series' piece `index`, made when missing.
    QLineSeries* PieceLine(Series series, int index);
    void ShowPieces(Series series, const QList<QList<QPointF>>& pieces);
    // Gives each chart the margins that put both plot areas at the same left and right.
    void AlignPlotAreas();

    CPelmoraApp& m_app;
    QTimer* m_redrawTimer = nullptr;
    QChartView* m_signalView = nullptr;
    QChartView* m_throughputView = nullptr;
    QValueAxis* m_throughputAxis = nullptr;
    SeriesLines m_lines[kSeriesCount];
    QMargins m_baseMargins;
};
