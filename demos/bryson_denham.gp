# Draws the Bryson-Denham solutions written by bryson_denham.sce beside the
# exact solution.  Variables given with -e: outdir, l, coarse, fine (the two
# step counts whose solutions are in outdir).

exact = outdir . "/bryson_denham_exact.dat"
state(T) = sprintf("%s/bryson_denham_T%d_state.dat", outdir, T)
control(T) = sprintf("%s/bryson_denham_T%d_control.dat", outdir, T)

do for [format in "png svg"] {
  if (format eq "png") {
    set terminal pngcairo size 1500,520 font "DejaVu Sans,11"
  } else {
    set terminal svg size 1500,520 font "DejaVu Sans,11" dynamic
  }
  set output outdir . "/bryson_denham." . format
  set multiplot layout 1,3 title sprintf("Bryson-Denham, l = 1/9: exact solution and mvt\\_solve\\_sc with T = %d and %d steps", coarse, fine)
  set grid
  set key bottom center
  set xlabel "t"
  set xrange [0:1]

  set title "position x(t)"
  set yrange [-0.01:0.13]
  plot exact using 1:2 with lines lw 6 lc rgb "#b0b0b0" title "exact", \
       l with lines dt 2 lw 1.5 lc rgb "#000000" title "bound l", \
       state(fine) using 1:2 with lines lw 1.5 lc rgb "#d62728" title sprintf("T = %d", fine), \
       state(coarse) using 1:2 with points pt 6 ps 0.6 lc rgb "#1f77b4" title sprintf("T = %d", coarse)

  set title "velocity x'(t)"
  set yrange [-1.1:1.1]
  set key top center
  plot exact using 1:3 with lines lw 6 lc rgb "#b0b0b0" title "exact", \
       state(fine) using 1:3 with lines lw 1.5 lc rgb "#d62728" title sprintf("T = %d", fine), \
       state(coarse) using 1:3 with points pt 6 ps 0.6 lc rgb "#1f77b4" title sprintf("T = %d", coarse)

  set title "control u(t) = x''(t)"
  set yrange [-6.5:0.5]
  set key bottom center
  plot exact using 1:4 with lines lw 6 lc rgb "#b0b0b0" title "exact", \
       control(fine) using 1:2 with steps lw 1.5 lc rgb "#d62728" title sprintf("T = %d", fine), \
       control(coarse) using ($1 + 0.5 / coarse):2 with points pt 6 ps 0.6 lc rgb "#1f77b4" title sprintf("T = %d", coarse)

  unset multiplot
  set output
}
