object OrdersForm: TReportForm
  object Customers: TADOTable
    ConnectionString = 'Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%FOLDER%;'
    TableName = 'customers'
  end
  object CustomersSource: TDataSource
    DataSet = Customers
  end
  object Orders: TADOTable
    ConnectionString = 'Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%FOLDER%;'
    TableName = 'orders'
  end
  object OrdersSource: TDataSource
    DataSet = Orders
  end
  object Report: TVynReport
    Prompt = False
    SuppressStatus = True
    PixelsPerInch = 96
    object Page: TVynGrouppage
      DataSource = CustomersSource
      Head = ReportHeader
      PageHead = PageHeader
      Detail = Detail
      PageFoot = PageFooter
      Foot = ReportFooter
      PageSetup.Size = zqCustom
      PageSetup.Height = 5
      PageSetup.Width = 5
      PageSetup.Destination = destFile
      object DetailLevel: TVynLevel
      end
      object OrderLevel: TVynLevel
      end
      object OrderFootLevel: TVynLevel
      end
      object CustomerName: TVynDBVar
        DataSource = CustomersSource
        DataField = 'name'
        UpdateLevel = DetailLevel
      end
      object OrderItem: TVynDBVar
        DataSource = OrdersSource
        DataField = 'item'
        UpdateLevel = OrderLevel
      end
      object OrderQty: TVynDBVar
        DataSource = OrdersSource
        DataField = 'qty'
        UpdateLevel = OrderLevel
      end
      object QtyTotal: TVynTotalvar
        Variable = OrderQty
        UpdateLevel = OrderLevel
      end
      object ReportHeader: TVynBand
        Height = 0
        Visible = False
      end
      object PageHeader: TVynBand
        Height = 20
        object Heading: TVynTextLabel
          Left = 4
          Top = 2
          Width = 200
          Height = 17
          Caption = 'Orders by customer'
        end
      end
      object Detail: TVynBand
        Height = 20
        Updatelevel = DetailLevel
        object NameLabel: TVynvarlabel
          Left = 4
          Top = 2
          Width = 200
          Height = 17
          Variable = CustomerName
        end
      end
      object OrdersBand: TVynSubDataBand
        Band = Detail
        Height = 18
        DataSource = OrdersSource
        Updatelevel = OrderLevel
        OnDataFilter = OrderOfCustomer
        object ItemLabel: TVynvarlabel
          Left = 40
          Top = 0
          Width = 150
          Height = 17
          Variable = OrderItem
        end
        object QtyLabel: TVynvarlabel
          Left = 200
          Top = 0
          Width = 60
          Height = 17
          AlignHorizontal = laRight
          Variable = OrderQty
        end
      end
      object OrdersHead: TVynDataHeadBand
        Band = OrdersBand
        Height = 18
        object ItemCaption: TVynTextLabel
          Left = 40
          Top = 0
          Width = 150
          Height = 17
          Caption = 'Item'
          BorderType = btUnderLine
        end
      end
      object OrdersFoot: TVynDataFootBand
        Band = OrdersBand
        Height = 18
        Updatelevel = OrderFootLevel
        object QtyTotalLabel: TVynvarlabel
          Left = 200
          Top = 0
          Width = 60
          Height = 17
          AlignHorizontal = laRight
          Variable = QtyTotal
        end
      end
      object PageFooter: TVynBand
        Height = 20
      end
      object ReportFooter: TVynBand
        Height = 20
      end
    end
  end
end
