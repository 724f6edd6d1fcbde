# shellcheck shell=bash
# The median of numbers, for the benchmarks (sourced).

# median: reads one number a line and prints their median (of an even count,
# the mean of the two middle ones); prints nothing for no numbers.
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
