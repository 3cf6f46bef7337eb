// The same counter with a Gray-coded state.
module cnt(input clk, input rst, input en, output wrap, output [1:0] low);
  reg [2:0] g;
  wire [2:0] b = {g[2], g[2] ^ g[1], g[2] ^ g[1] ^ g[0]};
  wire [2:0] n = b + 3'd1;
  always @(posedge clk or posedge rst)
    if (rst) g <= 3'd0;
    else if (en) g <= n ^ (n >> 1);
  assign wrap = b == 3'd7;
  assign low = b[1:0];
endmodule
