// The demos of the mirvast toolbox, as demo_gui lists them.

function subdemolist = mirvast_demo_gateway()
    demopath = get_absolute_file_path("mirvast.dem.gateway.sce");
    subdemolist = ["Bryson-Denham: a path constraint solved by mvt_solve_sc", "bryson_denham.dem.sce"
                   "A pendulum brought to a quarter turn by optim", "pendulum.dem.sce"];
    subdemolist(:, 2) = demopath + subdemolist(:, 2);
endfunction

subdemolist = mirvast_demo_gateway();
clear mirvast_demo_gateway;
