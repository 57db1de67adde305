// The demos of the mirvast toolbox, as demo_gui lists them.

function subdemolist = mirvast_demo_gateway()
    demopath = get_absolute_file_path("mirvast.dem.gateway.sce");
    // Short titles: demo_gui's list is 250 pixels wide.
    subdemolist = ["Bryson-Denham (state bound)", "bryson_denham.dem.sce"
                   "Pendulum (speed bound)", "pendulum.dem.sce"];
    subdemolist(:, 2) = demopath + subdemolist(:, 2);
endfunction

subdemolist = mirvast_demo_gateway();
clear mirvast_demo_gateway;
