#pragma once

#include "bench/Rounds.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>

// Rounds of a book opened up to its first screen, made by `make`, shown and
// painted; closed after, untimed. Counts the rows of its first screen.
template <typename Make>
void OpenBookRounds(benchmark::State &state, const std::string &group, Make make)
{
    int rows = 0;
    rounds::Run(state, group, [&] {
        decltype(make()) book;
        const double seconds = rounds::Timed([&] {
            book = make();
            book->show();
            book->repaint();
            QApplication::processEvents();
        });
        rows = book->Book->List.rowCount();
        book->close();
        return seconds;
    });
    state.counters["first_screen_rows"] = rows;
}
