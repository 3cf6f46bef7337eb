// A faulty counter: wrap one value too early.
module cnt(input clk, input en, output wrap, output [1:0] low);
  reg [2:0] s /*init*/;
  always @(posedge clk) if (en) s <= s + 3'd1;
  assign wrap = s == 3'd6;
  assign low = s[1:0];
endmodule
