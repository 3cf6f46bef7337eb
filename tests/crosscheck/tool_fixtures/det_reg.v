// Detects two ones in a row, one step late, with a registered output.
module det(input clk, input x, output y);
  reg s /*init*/;
  reg r /*init*/;
  always @(posedge clk) begin s <= x; r <= s & x; end
  assign y = r;
endmodule
