// The binary counter with a synchronous reset: its outputs fall to 0 one
// step after the asynchronous one's.
module cnt(input clk, input rst, input en, output wrap, output [1:0] low);
  reg [2:0] s;
  always @(posedge clk)
    if (rst) s <= 3'd0;
    else if (en) s <= s + 3'd1;
  assign wrap = s == 3'd7;
  assign low = s[1:0];
endmodule
